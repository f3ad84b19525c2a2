# For install-time scripts: the installation prefix as the programs will see it, absolute,
# without a trailing slash, in qv_prefix; and in qv_prefix_base the same with "/" as the empty
# text, so that qv_prefix_base + "/NAME" names a file in it.
set(qv_prefix "${CMAKE_INSTALL_PREFIX}")
cmake_path(ABSOLUTE_PATH qv_prefix NORMALIZE)
string(REGEX REPLACE "(.)/+$" "\\1" qv_prefix "${qv_prefix}")
set(qv_prefix_base "${qv_prefix}")
if(qv_prefix_base STREQUAL "/")
  set(qv_prefix_base "")
endif()
