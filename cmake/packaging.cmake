# Packages made by CPack from the install rules (scripts/package.sh runs it):
#
#   Windows (cross build): orvel-qif-validator-VERSION-win64.zip, the
#     installed tree with every DLL it loads, xsltproc.exe, the grammar
#     image (made under Wine by scripts/package.sh), README-windows.txt and
#     the licence texts of the bundled third-party components.
#   Linux: orvel-qif-validator-VERSION-linux-x86_64.tar.gz, the installed
#     tree; Xerces-C and xsltproc come from the system (Debian's
#     libxerces-c3.2 and xsltproc).
#
# Every file is stripped (CPACK_STRIP_FILES; the Windows install strips the
# DLLs it copies and xsltproc.exe too).
set(CPACK_PACKAGE_NAME "orvel-qif-validator")
set(CPACK_PACKAGE_VENDOR "orvel")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "QIF 3 document validator: schema validation and rule checks")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_GENERATOR ZIP)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}")
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  if(CMAKE_CROSSCOMPILING_EMULATOR AND TARGET orvel_grammar_image)
    set(CPACK_ORVEL_GRAMMAR_TOOL "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/orvel_grammar_image.exe")
    set(CPACK_ORVEL_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
    set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/windows-package-image.cmake")
  endif()
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/README-windows.txt" DESTINATION .)
  # The licence texts of what the zip bundles, from the Debian packages the
  # cross build compiled them from (Debian's copyright files name every
  # licence; the long ones they refer to are added beside them).
  set(_orvel_licences_dir "${CMAKE_INSTALL_DATADIR}/doc/orvel_qif_validator/licences")
  set(_orvel_licences
    "xerces-c.txt=/usr/share/doc/libxerces-c-dev/copyright"
    "xerces-c-NOTICE.txt=/usr/share/doc/libxerces-c-dev/NOTICE"
    "Apache-2.0.txt=/usr/share/common-licenses/Apache-2.0"
    "libxml2.txt=/usr/share/doc/libxml2/copyright"
    "libxslt.txt=/usr/share/doc/libxslt1.1/copyright"
    "mingw-gcc-runtime.txt=/usr/share/doc/gcc-mingw-w64-base/copyright"
    "GPL-3.txt=/usr/share/common-licenses/GPL-3"
    "mingw-w64-runtime.txt=/usr/share/doc/mingw-w64-x86-64-dev/copyright")
  get_property(_orvel_viewer GLOBAL PROPERTY ORVEL_HTML_VIEWER)
  if(_orvel_viewer)
    list(APPEND _orvel_licences "three.js.txt=${PROJECT_SOURCE_DIR}/web/node_modules/three/LICENSE")
  endif()
  foreach(_entry IN LISTS _orvel_licences)
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${_entry}")
    if(NOT EXISTS "${CMAKE_MATCH_2}")
      message(WARNING "${CMAKE_MATCH_2} is missing: the Windows install lacks the licence text ${CMAKE_MATCH_1}")
    endif()
    install(FILES "${CMAKE_MATCH_2}" DESTINATION "${_orvel_licences_dir}" RENAME "${CMAKE_MATCH_1}")
  endforeach()
endif()

include(CPack)
