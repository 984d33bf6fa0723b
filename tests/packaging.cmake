# The Debian package, made in a folder of its own and checked with lintian.
vellorin_e2e_test(e2e_packaging packaging_e2e.py)
