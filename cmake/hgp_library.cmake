# One static library per source folder: every .cpp in the folder, headers found from src/.
function(hgp_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  if(NOT sources)
    # A folder whose code is all in headers so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# One helper library per layer the tests serve (tests/support/FOLDER), on the libraries
# and helper libraries given: a layer's helpers reach nothing above the layer.
function(hgp_test_support name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/${folder}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN} GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    HGP_CORPUS_DIR="${PROJECT_SOURCE_DIR}/tests/corpus"
    HGP_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# One test program per test folder, every *_test.cpp in it, registered with CTest, on
# the libraries and helper libraries given.
function(hgp_test_folder name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    HGP_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    HGP_CORPUS_DIR="${PROJECT_SOURCE_DIR}/tests/corpus")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
endfunction()
