# regen_manpage(<template> <page> <data file> <version>): writes the manual page <page> from
# <template>, naming the data file that the build's programs use. The template's @...@ words:
#   @REGEN_VERSION@       the project's version
#   @REGEN_MAN_DATA_FILE@ the data file's path
#   @REGEN_MAN_DATA_DIR@  the directory that holds it
#   @REGEN_MAN_TEMP_FILE@ the name of a temporary file beside it (dot, name, dot, six letters)
# The paths are made safe for roff: a backslash, hyphen, space or double quote in them shows as
# itself, and a path can begin a line or stand inside a quoted macro argument.
function(regen_roff result text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE " " "\\ " text "${text}")
  string(REPLACE "\"" "\\(dq" text "${text}")
  set(${result} "\\&${text}" PARENT_SCOPE)
endfunction()

function(regen_manpage template page data_file version)
  get_filename_component(dir "${data_file}" DIRECTORY)
  get_filename_component(name "${data_file}" NAME)
  set(REGEN_VERSION "${version}")
  regen_roff(REGEN_MAN_DATA_FILE "${data_file}")
  regen_roff(REGEN_MAN_DATA_DIR "${dir}")
  regen_roff(REGEN_MAN_TEMP_FILE ".${name}.XXXXXX")
  configure_file("${template}" "${page}" @ONLY)
endfunction()
