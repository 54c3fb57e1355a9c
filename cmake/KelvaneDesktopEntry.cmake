# Run by `cmake --install` (and cpack): writes the menu entry for the prefix being installed to and
# installs it. Set by the caller: kelvane_entry_template, kelvane_entry_staging, kelvane_bindir and
# kelvane_datadir (each relative to the prefix or absolute).
foreach(dir kelvane_bindir kelvane_datadir)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()

set(KELVANE_EXEC "${kelvane_bindir}/kelvane")
if(NOT KELVANE_EXEC MATCHES "^[-A-Za-z0-9_./+]+$")
  # Any other character: the path in double quotes with '"', '`', '$' and '\' escaped by '\', then,
  # as in every string value of the entry, each '\' doubled; '%' is written "%%".
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" KELVANE_EXEC "${KELVANE_EXEC}")
  string(REPLACE "\\" "\\\\" KELVANE_EXEC "${KELVANE_EXEC}")
  string(REPLACE "%" "%%" KELVANE_EXEC "\"${KELVANE_EXEC}\"")
endif()

configure_file("${kelvane_entry_template}" "${kelvane_entry_staging}/kelvane.desktop" @ONLY)
# Installing compares times only: an entry written for another prefix in the same second would pass
# for up to date.
file(REMOVE "$ENV{DESTDIR}${kelvane_datadir}/applications/kelvane.desktop")
file(INSTALL "${kelvane_entry_staging}/kelvane.desktop" DESTINATION "${kelvane_datadir}/applications")
