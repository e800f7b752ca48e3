# The manual page, the changelog, the copyright, the guides and the board pages (docs/),
# installed beside the program; and the Debian package made from the same install rules
# by CPack.

# The changelog's newest entry must be the version being built.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG hgp_changelog_top LIMIT_COUNT 1)
if(NOT hgp_changelog_top MATCHES "^haggleport \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "CHANGELOG's newest entry is not version ${PROJECT_VERSION}: "
                      "${hgp_changelog_top}")
endif()

# The page's date is the build's (SOURCE_DATE_EPOCH when set, for a reproducible package).
string(TIMESTAMP HGP_MANUAL_DATE "%Y-%m-%d" UTC)
configure_file(${PROJECT_SOURCE_DIR}/man/haggleport.1.in ${PROJECT_BINARY_DIR}/man/haggleport.1
               @ONLY)

# Debian wants both compressed, without a time stamp inside.
function(hgp_gzip input output)
  add_custom_command(OUTPUT ${output}
                     COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${input} ${output}
                     DEPENDS ${input} VERBATIM)
endfunction()
hgp_gzip(${PROJECT_BINARY_DIR}/man/haggleport.1 ${PROJECT_BINARY_DIR}/man/haggleport.1.gz)
hgp_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_target(haggleport_documents ALL
                  DEPENDS ${PROJECT_BINARY_DIR}/man/haggleport.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)

install(FILES ${PROJECT_BINARY_DIR}/man/haggleport.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pages keep the places they have in the source tree (docs/, screens/README.md beside
# README.md), so the links between them work in the installed copy too.
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md")
# A nightly --expire-adverts as a systemd timer and as a cron line: examples, enabled by
# nobody but the sysop.
install(DIRECTORY packaging/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME haggleport)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Haggleport maintainers <maintainers@users.noreply.c-seed-0d474c00.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classified-adverts door for bulletin-board systems")
# The summary above is the synopsis line; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Haggleport is a door that a BBS such as Synchronet, ENiGMA½ or Mystic starts
for one caller with its drop file (DOOR.SYS, DOOR32.SYS, DORINFO1.DEF,
CHAIN.TXT or EZYDROP.SEC). Callers post and
browse adverts in areas and answer them by private mail, while the sysop
watches the call on a local console with a status area and hot keys.
.
The caller's line may be standard input and output, an inherited socket, a
port the board listens on, or a serial port with a modem.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the binary itself, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
