# Where each kind of installed file goes, relative to the prefix unless absolute:
#   QORVANE_PROGRAM_DIR  the window program, and the modules it loads from beside itself
#   QORVANE_DATA_DIR     the data files the window reads from its work directory
#   QORVANE_CONFIG_DIR   Config.ini
# and QORVANE_DESKTOP_FILE_NAME, the name of the program's desktop entry without ".desktop".
if(QORVANE_SELF_UPDATE)
  # Everything in one directory, which is also the program's work directory.
  set(QORVANE_PROGRAM_DIR .)
  set(QORVANE_DATA_DIR .)
  set(QORVANE_CONFIG_DIR .)
  set(QORVANE_DESKTOP_FILE_NAME Qorvane)
else()
  # Debian's directories. The program is private (started by the launcher, not on PATH), so it
  # lives under lib/; a settings file under /etc belongs to the administrator.
  include(GNUInstallDirs)
  set(QORVANE_PROGRAM_DIR lib/qorvane)
  set(QORVANE_DATA_DIR ${CMAKE_INSTALL_DATADIR}/qorvane)
  set(QORVANE_CONFIG_DIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/qorvane)
  set(QORVANE_DESKTOP_FILE_NAME example.qorvane.Qorvane)
endif()

# Directories the installation makes get 0755 whatever the umask of whoever installs or packages.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
