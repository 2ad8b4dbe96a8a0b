# Run by CPack on its staging folder before it makes the package, never by cmake --install.
# The program is stripped as dh_strip strips one: no symbols, no debugging information, and
# neither the compiler's .comment nor the .note section (its .note.gnu.* notes stay).
# Debian starts games from /usr/games (a folder on every player's PATH) and wants nothing of
# theirs in /usr/bin: the link that cmake --install puts in PREFIX/bin moves there, still a
# relative link to the real program in PREFIX/lib/zorva, which keeps finding the shipped list
# at ../../share/zorva from its own folder. Lintian reads the package's own overrides from
# /usr/share/lintian/overrides.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_SYMLINK "${root}/bin/zorva")
  message(FATAL_ERROR "No link ${root}/bin/zorva to move to games/")
endif()
execute_process(
  COMMAND ${CPACK_ZORVA_STRIP} --remove-section=.comment --remove-section=.note
          "${root}/lib/zorva/zorva"
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${root}/bin/zorva")
file(GLOB left "${root}/bin/*")
if(NOT left)
  file(REMOVE_RECURSE "${root}/bin")
endif()
file(MAKE_DIRECTORY "${root}/games" "${root}/share/lintian/overrides")
file(CREATE_LINK ../lib/zorva/zorva "${root}/games/zorva" SYMBOLIC)
file(COPY_FILE "${CPACK_ZORVA_LINTIAN_OVERRIDES}" "${root}/share/lintian/overrides/zorva")
# The modes of every other file, whatever the packager's umask.
file(CHMOD "${root}/games" "${root}/share/lintian" "${root}/share/lintian/overrides"
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
file(CHMOD "${root}/share/lintian/overrides/zorva"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
