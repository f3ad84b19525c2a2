# Runs at install time, after every other install rule: writes UpGrade_Old.xml, the list of the
# installed files that the updater compares the vendor's list with, so that a fresh installation
# asks only for what really changed. Every file this installation put into the program
# directory is listed (the desktop entry excepted: it names this installation's own path, and
# the vendor never ships it), with the version given in QV_INSTALLED_VERSION and empty URL and
# fourth and fifth values. The serial is 0, or that of a list already there, so that a reinstall
# does not reopen the door to lists older than one installed before. Honours DESTDIR.

include("${CMAKE_CURRENT_LIST_DIR}/InstallPrefix.cmake")
set(prefix "${qv_prefix}")
# The manifest names files by their path in the installation, without DESTDIR.
set(list_file "${qv_prefix_base}/UpGrade_Old.xml")
set(staged_list "$ENV{DESTDIR}${list_file}")

# The serial on the document element of the list there, if it is one a list may carry.
set(serial 0)
if(EXISTS "${staged_list}" AND NOT IS_DIRECTORY "${staged_list}")
  file(READ "${staged_list}" old_list)
  string(REGEX MATCH "<[A-Za-z_:][^>]*>" root_tag "${old_list}")
  if(root_tag MATCHES "[ \t\r\n]serial[ \t\r\n]*=[ \t\r\n]*[\"']([1-9][0-9]*)[\"']")
    set(found "${CMAKE_MATCH_1}")
    string(LENGTH "${found}" digits)
    if(digits LESS 19 OR (digits EQUAL 19 AND NOT found STRGREATER "9223372036854775807"))
      set(serial "${found}")
    endif()
  endif()
endif()

function(qv_xml_text out value)
  string(REPLACE "&" "&amp;" value "${value}")
  string(REPLACE "<" "&lt;" value "${value}")
  string(REPLACE ">" "&gt;" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(names "")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  # The programs install to ".", so their paths hold a "/./".
  cmake_path(NORMAL_PATH file)
  cmake_path(IS_PREFIX prefix "${file}" NORMALIZE inside)
  if(NOT inside)
    continue()
  endif()
  cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${prefix}" OUTPUT_VARIABLE name)
  if(NOT name STREQUAL "Qorvane.desktop" AND NOT name STREQUAL "UpGrade_Old.xml")
    list(APPEND names "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)

qv_xml_text(version "${QV_INSTALLED_VERSION}")
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UpGrade serial=\"${serial}\">\n")
foreach(name IN LISTS names)
  qv_xml_text(name "${name}")
  string(APPEND xml "  <File><Name>${name}</Name><Version>${version}</Version><URL/><Size/>"
         "<Note/></File>\n")
endforeach()
string(APPEND xml "</UpGrade>\n")

message(STATUS "Installing: ${staged_list}")
# Written beside it and renamed over it, so that no reader meets half a list.
file(WRITE "${staged_list}.part" "${xml}")
file(RENAME "${staged_list}.part" "${staged_list}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${list_file}")
