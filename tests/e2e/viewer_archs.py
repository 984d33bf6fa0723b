"""The architectures a viewer is built for, as the tests need them: the
Debian name, what uname -m says there, and the emulator that runs it."""
import os
import platform
import shutil

from sdfile import BUILD

# Debian name: (kernel name, qemu-user emulator)
ARCHITECTURES = {
    "amd64": ("x86_64", "qemu-x86_64-static"),
    "arm64": ("aarch64", "qemu-aarch64-static"),
    "armhf": ("armv7l", "qemu-arm-static"),
    "i386": ("i686", "qemu-i386-static"),
    "riscv64": ("riscv64", "qemu-riscv64-static"),
    "s390x": ("s390x", "qemu-s390x-static"),
}
_KERNEL_NAMES = {"x86_64": "amd64", "aarch64": "arm64", "armv7l": "armhf", "armv8l": "armhf",
                 "i686": "i386", "i586": "i386", "riscv64": "riscv64", "s390x": "s390x"}

NATIVE_ARCH = _KERNEL_NAMES.get(platform.machine(), platform.machine())


def static_viewer(arch):
    """The static viewer of an architecture in the build folder, or None.
    Another architecture's is under viewers/; this machine's is build/vellorin
    unless a dynamic viewer stands there for the terminal tests and the
    static one is beside the others."""
    other = os.path.join(BUILD, "viewers", arch, "vellorin")
    if os.path.exists(other):
        return other
    native = os.path.join(BUILD, "vellorin")
    return native if arch == NATIVE_ARCH and os.path.exists(native) else None


def emulator(arch):
    """The emulator that runs an architecture's viewer here, by its full
    path; None for this machine's own, which runs natively."""
    if arch == NATIVE_ARCH:
        return None
    return shutil.which(ARCHITECTURES[arch][1]) or ""
