# The window tests' shell (a Qt application with its profile aside and its boxes scripted, a small
# MDI application, a view of known pages): the window tests and the benchmarks of real windows
# both drive windows through it, so it is built whenever either is, GoogleTest or not.
add_library(kiv_ui_testshell STATIC
  ${CMAKE_CURRENT_LIST_DIR}/UiTestApp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestShell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PagesView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewZooms.cpp)
target_include_directories(kiv_ui_testshell PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kiv_ui_testshell PUBLIC kiv_platform_ui kiv_resources Qt6::PrintSupport)
kiv_warnings(kiv_ui_testshell)
