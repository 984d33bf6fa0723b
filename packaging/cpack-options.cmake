# Read by cpack before it makes a package.
if(CPACK_VELLORIN_PLACEHOLDER_MAINTAINER)
  message(WARNING "The package names the placeholder maintainer \"${CPACK_PACKAGE_CONTACT}\". "
    "For a release, configure with -DVELLORIN_PACKAGE_MAINTAINER=\"Name <address>\".")
endif()
