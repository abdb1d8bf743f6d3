# What `cmake --install` puts on a desktop: each program with its launcher
# (.desktop entry) and icon, one install component per program. The local
# central server is a component of its own that a plain install leaves out:
#   cmake --install build --component LocalServer
include(GNUInstallDirs)

set(MARLPINE_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/desktop)

# marlpine_install_program(<target> <component> <launcher name>)
function(marlpine_install_program target component launcher)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  install(FILES ${MARLPINE_DESKTOP_DIR}/${launcher}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT ${component})
  install(FILES ${MARLPINE_DESKTOP_DIR}/${launcher}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT ${component})
endfunction()

if(TARGET MarlpineQt)
  marlpine_install_program(MarlpineQt MarlpineQt marlpineqt)
endif()
if(TARGET Varn)
  marlpine_install_program(Varn Varn varn)
  # The alert sound; the program looks for it here, relative to itself.
  install(FILES ${PROJECT_SOURCE_DIR}/classic/program/sounds/message.wav
    DESTINATION ${CMAKE_INSTALL_DATADIR}/varn/sounds COMPONENT Varn)
endif()
if(TARGET marlpine-localserver)
  install(TARGETS marlpine-localserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT LocalServer EXCLUDE_FROM_ALL)
endif()

if(MARLPINE_TESTS)
  set(programs "")
  foreach(program MarlpineQt Varn)
    if(TARGET ${program})
      list(APPEND programs ${program})
    endif()
  endforeach()
  string(REPLACE ";" "," programs "${programs}")
  add_test(NAME InstallLayout.LaunchersStartInstalledProgramsWithTheirIcons
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_BINARY_DIR}/install-check
      "-DPROGRAMS=${programs}" -P ${PROJECT_SOURCE_DIR}/tests/install/checkinstall.cmake)
endif()
