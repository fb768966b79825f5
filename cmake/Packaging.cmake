# The desktop integration and the Debian packages: "vexilo" (program and data) and
# "vexilo-demo-server" (the stand-in client library, its home and the vxsim tool), which
# the first one suggests.
set(VX_APP_ID org.vexilo.Vexilo)
set(VX_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/data/desktop)
install(FILES ${VX_DESKTOP_DIR}/${VX_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
install(FILES ${VX_DESKTOP_DIR}/${VX_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT program)
install(FILES ${VX_DESKTOP_DIR}/${VX_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT program)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${VX_DESKTOP_DIR}/hicolor/${size}x${size}/${VX_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            COMPONENT program)
endforeach()

set(CPACK_PACKAGE_NAME vexilo)
set(CPACK_PACKAGE_VENDOR "Vexilo")
set(CPACK_PACKAGE_CONTACT "Vexilo developers <vexilo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Workbench for developing and administering Oracle databases")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL program demo)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME vexilo)
# Icons of the toolbars and the browser are SVG: the renderer is a plugin, which the
# shared-library scan cannot see.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS "vexilo-demo-server")
set(CPACK_DEBIAN_DEMO_PACKAGE_NAME vexilo-demo-server)
set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION database)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "Workbench for developing and administering Oracle databases\n Logons, schema browser, definition windows generating DDL, SQL and PL/SQL\n windows and administration tools in one window. Needs an Oracle client.")
set(CPACK_COMPONENT_DEMO_DESCRIPTION
    "Demo database server for Vexilo\n An Oracle client library and home backed by local files, with the vxsim\n tool that creates demo databases, for trying Vexilo without Oracle.")
include(CPack)
