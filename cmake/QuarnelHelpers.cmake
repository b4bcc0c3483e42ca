# quarnel_add_test(NAME name SOURCES ... LIBS ... [GUI] [OWN_MAIN])
# One test executable per area. GUI tests run on the offscreen platform;
# they and OWN_MAIN tests bring their own main().
function(quarnel_add_test)
  cmake_parse_arguments(T "GUI;OWN_MAIN" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE quarnel_testsupport ${T_LIBS} GTest::gtest)
  if(NOT T_GUI AND NOT T_OWN_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUARNEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()
