# Installation and the Debian package. The programs read their data files beside themselves, so an
# installation keeps them together in a folder of their own, ${KELVANE_INSTALL_PKGDIR} (default
# lib/kelvane), exactly as the build lays them out in bin/; ${CMAKE_INSTALL_BINDIR}/kelvane is a
# link to the program there. The menu entry, its icons in the hicolor theme and the udev rule go
# where the desktop and udev look for them.
include(GNUInstallDirs)
set(KELVANE_INSTALL_PKGDIR "lib/kelvane" CACHE STRING
    "Folder below the prefix that holds the programs with their data files")

foreach(dir KELVANE_INSTALL_PKGDIR CMAKE_INSTALL_BINDIR)
  if(IS_ABSOLUTE "${${dir}}")
    set(full_${dir} "${${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
# Relative links, so that the installation works under any prefix and DESTDIR.
file(RELATIVE_PATH kelvane_link_target ${full_CMAKE_INSTALL_BINDIR} ${full_KELVANE_INSTALL_PKGDIR}/kelvane)
file(RELATIVE_PATH kelvane_link_from_pkgdir ${full_KELVANE_INSTALL_PKGDIR} ${full_CMAKE_INSTALL_BINDIR}/kelvane)
# "Start at login" of an installed program starts it through that link, as the menu entry does.
target_compile_definitions(kelvane_platform PRIVATE KELVANE_INSTALLED_BIN_LINK="${kelvane_link_from_pkgdir}")

set(staging ${CMAKE_BINARY_DIR}/install)
file(MAKE_DIRECTORY ${staging})
file(CREATE_LINK ${kelvane_link_target} ${staging}/kelvane SYMBOLIC)

install(TARGETS kelvane DESTINATION ${KELVANE_INSTALL_PKGDIR})
if(TARGET halvorn)
  install(TARGETS halvorn DESTINATION ${KELVANE_INSTALL_PKGDIR})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${KELVANE_INSTALL_PKGDIR}
        PATTERN udev EXCLUDE PATTERN desktop EXCLUDE)
# The animations drawn at build time.
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/led/0.gif DESTINATION ${KELVANE_INSTALL_PKGDIR}/led)
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/skins/default/loading.gif
        DESTINATION ${KELVANE_INSTALL_PKGDIR}/skins/default)
install(FILES ${staging}/kelvane DESTINATION ${CMAKE_INSTALL_BINDIR})

# The program's icon at the sizes menus and launchers use, cut from its own icon file.
set(kelvane_icon_sizes 16 32 48 64 128 256)
set(kelvane_icons)
foreach(size IN LISTS kelvane_icon_sizes)
  list(APPEND kelvane_icons ${staging}/icons/${size}x${size}/apps/kelvane.png)
endforeach()
find_package(Qt6 REQUIRED COMPONENTS Gui)
add_executable(kelvane_make_icons ${CMAKE_SOURCE_DIR}/platform/image/tools/make_icons.cpp)
set_target_properties(kelvane_make_icons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/platform/image)
target_link_libraries(kelvane_make_icons PRIVATE Qt6::Gui)
add_custom_command(OUTPUT ${kelvane_icons}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:kelvane_make_icons> ${CMAKE_SOURCE_DIR}/data/skins/default/Kelvane.ico
          ${staging}/icons ${kelvane_icon_sizes}
  DEPENDS kelvane_make_icons ${CMAKE_SOURCE_DIR}/data/skins/default/Kelvane.ico
  COMMENT "Cutting the menu icons from the program's icon")
add_custom_target(kelvane_icons ALL DEPENDS ${kelvane_icons})
install(DIRECTORY ${staging}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# The menu entry names the installed link by its full path; the prefix is known for sure only when
# installing (cmake --install --prefix, cpack), so the entry is written then.
install(CODE "
  set(kelvane_entry_template \"${CMAKE_SOURCE_DIR}/data/desktop/kelvane.desktop.in\")
  set(kelvane_entry_staging \"${staging}\")
  set(kelvane_bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(kelvane_datadir \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/KelvaneDesktopEntry.cmake\")
")

# The Debian package (cpack -G DEB): the same files under /usr, its dependencies found by
# dpkg-shlibdeps. Installed to a staging DESTDIR, so the udev rule's absolute folder lands inside it.
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VENDOR "Kelvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration program for the Varnel USB gaming keyboard")
set(CPACK_PACKAGE_DESCRIPTION "Kelvane sets up the Varnel keyboard: key assignments on two Fn layers, \
macros, lighting modes and per-key colours, system settings, the clock and the animations of its \
colour screen. Halvorn, its helper, captures the Super keys while a key is assigned.")
set(CPACK_PACKAGE_CONTACT "Kelvane developers <kelvane@localhost>" CACHE STRING "Package maintainer")
set(CPACK_GENERATOR DEB)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The store and website buttons open the browser through xdg-open; the Chinese texts need glyphs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-wqy-microhei")
include(CPack)
