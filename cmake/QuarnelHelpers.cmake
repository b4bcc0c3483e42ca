# quarnel_add_test(NAME name SOURCES ... LIBS ... [GUI])
# One test executable per area. GUI tests run on the offscreen platform.
function(quarnel_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE quarnel_testsupport ${T_LIBS} GTest::gtest)
  if(NOT T_GUI)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUARNEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()
