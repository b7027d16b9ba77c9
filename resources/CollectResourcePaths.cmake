# Writes what the screens' sources ask of the resource tree to OUTPUT, sorted, one
# "<kind> <name> <source file relative to ROOT>" per line:
#   path  a resource path, ":/" and a name up to a quote, bracket or space; a name with
#         placeholders ("ic_power_r%1.png") is a pattern some resource must match;
#   class a text class of the application style sheet, a quoted "t_<px>" or "t_<px>_m"
#         (not collected from style sheets).
set(path_pattern ":/[A-Za-z][A-Za-z0-9_./%-]*")
set(class_pattern "\"t_[0-9]+(_m)?\"")
set(lines "")
foreach(source IN LISTS SOURCES)
  file(RELATIVE_PATH relative "${ROOT}" "${source}")
  file(STRINGS "${source}" hits REGEX "${path_pattern}")
  foreach(hit IN LISTS hits)
    string(REGEX MATCHALL "${path_pattern}" names "${hit}")
    foreach(name IN LISTS names)
      list(APPEND lines "path ${name} ${relative}")
    endforeach()
  endforeach()
  if(source MATCHES "\\.qss$")
    continue() # a style sheet defines the classes; it is not one of their users
  endif()
  file(STRINGS "${source}" hits REGEX "${class_pattern}")
  foreach(hit IN LISTS hits)
    string(REGEX MATCHALL "${class_pattern}" names "${hit}")
    foreach(name IN LISTS names)
      string(REPLACE "\"" "" name "${name}")
      list(APPEND lines "class ${name} ${relative}")
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES lines)
list(SORT lines)
string(REPLACE ";" "\n" text "${lines}")
file(WRITE "${OUTPUT}" "${text}\n")
