# Writes the copyright file of the Debian packages (debian-packages.cmake):
# the owner's word on the plug-in's own code, then the third-party notices.
#   cmake -DNOTICES=... -DCOPYRIGHT=... -DVERSION=... -P debian-copyright.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${NOTICES}" notices)
file(WRITE "${COPYRIGHT}"
     "ZQWFormattingAPI ${VERSION}\n\n"
     "The owner of ZQWFormattingAPI has not stated terms for the plug-in's own code yet.\n\n"
     "${notices}")
