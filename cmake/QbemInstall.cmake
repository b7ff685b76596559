# The install, in two components. "core" needs no Qt: qbem-batch, qbem-genfield, their man pages,
# the help file, the samples and the LICENSE, so a headless server installs the batch runner.
# "viewer" comes with the Qt build (src/ui/CMakeLists.txt): qbem, its man page, the desktop
# entry, the MIME types, the icon and the AppStream metainfo.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/qbem)

foreach(tool qbem-batch qbem-genfield)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT core)
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/help/qbem.hlp DESTINATION ${CMAKE_INSTALL_DATADIR}/qbem COMPONENT core)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT core)

# The samples by name, never what a run left beside them, in a folder that stays read-only data:
# the viewer offers another folder when a sample's output stem points there. A second install
# makes the folder writable for the copy and read-only again after it.
set(QBEM_SAMPLES te11.ex te11.ey te21.hz tm01.ez te11.plc)
list(TRANSFORM QBEM_SAMPLES PREPEND ${PROJECT_SOURCE_DIR}/samples/)
set(QBEM_SAMPLES_DESTINATION ${CMAKE_INSTALL_DATADIR}/qbem/samples)
install(CODE "set(samples \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QBEM_SAMPLES_DESTINATION}\")
  if(EXISTS \"\${samples}\")
    file(CHMOD \"\${samples}\" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()" COMPONENT core)
install(FILES ${QBEM_SAMPLES} DESTINATION ${QBEM_SAMPLES_DESTINATION}
  PERMISSIONS OWNER_READ GROUP_READ WORLD_READ COMPONENT core)
install(CODE "file(CHMOD \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QBEM_SAMPLES_DESTINATION}\"
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)" COMPONENT core)

# Man pages, written at build time from what each program's --help prints (tools/man_page.py),
# so a page lists the very options of the program's option table.
find_package(Python3 COMPONENTS Interpreter QUIET)
function(qbem_man_page target summary component)
  if(NOT Python3_Interpreter_FOUND OR NOT TARGET ${target})
    return()
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/man_page.py $<TARGET_FILE:${target}> ${target}
      "${summary}" ${PROJECT_VERSION} ${page}
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/tools/man_page.py
    COMMENT "Writing the man page ${target}(1)")
  add_custom_target(${target}_man_page ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()
qbem_man_page(qbem-batch "run the drawings of Quenby EM without windows, over one input or many" core)
qbem_man_page(qbem-genfield "write field data files of circular-waveguide modes" core)

# The desktop's databases take a new MIME type or desktop entry only when rebuilt: the install
# (and the uninstall) rebuild them for a prefix the desktop reads by default, where the tools are
# there; for any other prefix the README says what to run.
set(QBEM_UPDATE_DESKTOP_DATABASES "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND CMAKE_INSTALL_PREFIX MATCHES \"^/usr(/local)?/?\$\")
    find_program(qbem_update_mime update-mime-database)
    find_program(qbem_update_desktop update-desktop-database)
    if(qbem_update_mime AND EXISTS \"\${CMAKE_INSTALL_PREFIX}/share/mime/packages\")
      execute_process(COMMAND \${qbem_update_mime} \"\${CMAKE_INSTALL_PREFIX}/share/mime\")
    endif()
    if(qbem_update_desktop AND EXISTS \"\${CMAKE_INSTALL_PREFIX}/share/applications\")
      execute_process(COMMAND \${qbem_update_desktop} \"\${CMAKE_INSTALL_PREFIX}/share/applications\")
    endif()
  endif()")

# cmake --build BUILD --target uninstall: removes what the installs from this build put in place.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing the installed files")
