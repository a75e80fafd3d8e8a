# cmake --install: the public headers, both libraries, a pkg-config file and
# a CMake package (the 3D computation library libZVC3DApi_x64.so goes beside
# the camera library, which needs it to load), so applications build with either
#   g++ app.cpp $(pkg-config --cflags --libs zvcapi)
# or find_package(ZVCApi) and target_link_libraries(app ZVCApi::ZVCApi64 ZVCApi::ZVCSim).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS ZVCApi64 ZVCSim ZVC3DApi_x64 EXPORT ZVCApiTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/ZVCApi.h include/ZVCDefs.h include/ZVCCfa.h include/ZVCDraw.h sim/ZVCSim.h lib3d/ZVC3DApi.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(ZVC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZVCApi)
install(EXPORT ZVCApiTargets NAMESPACE ZVCApi:: DESTINATION ${ZVC_CMAKE_DIR})
configure_package_config_file(cmake/ZVCApiConfig.cmake.in ${CMAKE_BINARY_DIR}/ZVCApiConfig.cmake
                              INSTALL_DESTINATION ${ZVC_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZVCApiConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ZVCApiConfig.cmake ${CMAKE_BINARY_DIR}/ZVCApiConfigVersion.cmake
        DESTINATION ${ZVC_CMAKE_DIR})

file(RELATIVE_PATH ZVC_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" ZVC_PC_TO_PREFIX "${ZVC_PC_TO_PREFIX}")
configure_file(cmake/zvcapi.pc.in ${CMAKE_BINARY_DIR}/zvcapi.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/zvcapi.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
