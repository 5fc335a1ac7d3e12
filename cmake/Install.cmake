# `cmake --install` gives a folder that runs as it is: the program, and on Windows everything Qt
# needs beside it (DLLs, the platform, style and SQL driver plugins, gathered by windeployqt) and
# the compiler's runtime.
include(GNUInstallDirs)
install(TARGETS VarnelTelegram VarnelTelegramService RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS VarnelDemoData RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)

if(WIN32)
  # Other DLLs the program links (from vcpkg), besides Qt's.
  install(FILES $<TARGET_RUNTIME_DLLS:VarnelTelegram> DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
  # SQLite, which the bot's statements use directly and Qt's SQLite driver shares: found as a plain
  # library, so its DLL is looked up beside its import library.
  if(SQLite3_LIBRARY)
    get_filename_component(sqlite_lib_dir "${SQLite3_LIBRARY}" DIRECTORY)
    file(GLOB sqlite_dlls "${sqlite_lib_dir}/../bin/sqlite3*.dll")
    if(sqlite_dlls)
      install(FILES ${sqlite_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endif()
  get_target_property(qmake_location Qt6::qmake IMPORTED_LOCATION)
  get_filename_component(qt_bin_dir "${qmake_location}" DIRECTORY)
  find_program(VARNEL_WINDEPLOYQT windeployqt
               HINTS "${qt_bin_dir}" "${qt_bin_dir}/../tools/Qt6/bin" "${Qt6_DIR}/../../tools/Qt6/bin"
                     "${Qt6_DIR}/../../../tools/Qt6/bin")
  if(NOT VARNEL_WINDEPLOYQT)
    message(WARNING "windeployqt not found: the installed folder will lack Qt's DLLs")
  else()
    install(CODE "
      execute_process(COMMAND \"${VARNEL_WINDEPLOYQT}\" --no-translations --no-system-d3d-compiler
                              --no-opengl-sw --dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
                              \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/VarnelTelegram.exe\"
                      COMMAND_ERROR_IS_FATAL ANY)")
  endif()
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
  include(InstallRequiredSystemLibraries)
endif()
