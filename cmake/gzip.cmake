# Compresses SOURCE into DESTINATION the way Debian compresses manual pages and changelogs:
# gzip -9n, best compression, with no file name or time stamp in the header, so that two builds
# of the same text give the same bytes.
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9n -c "${SOURCE}" OUTPUT_FILE "${DESTINATION}"
  COMMAND_ERROR_IS_FATAL ANY)
