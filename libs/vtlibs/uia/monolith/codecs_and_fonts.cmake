# Tests, fuzz targets and benchmarks of the font and picture code: two real fonts embedded as
# resources of type TTFd (1: DejaVu Sans, 2: Liberation Sans), and the test data.
set(_vt_uia_font_users "")
foreach(t IN ITEMS vt_uia_font_test vt_uia_text_measure_test vt_uia_text_draw_test vt_uia_text_fuzz
    vt_uia_text_bench)
  if(TARGET ${t})
    list(APPEND _vt_uia_font_users ${t})
  endif()
endforeach()
if(_vt_uia_font_users)
  find_file(VT_UIA_DEJAVU_SANS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH)
  find_file(VT_UIA_LIBERATION_SANS LiberationSans-Regular.ttf PATHS /usr/share/fonts/truetype/liberation
    NO_DEFAULT_PATH)
  if(NOT VT_UIA_DEJAVU_SANS OR NOT VT_UIA_LIBERATION_SANS)
    message(FATAL_ERROR "the font tests need fonts-dejavu-core and fonts-liberation (scripts/setup)")
  endif()
  foreach(t IN LISTS _vt_uia_font_users)
    vt_add_resources(${t} ENTRIES TTFd 1 "${VT_UIA_DEJAVU_SANS}" TTFd 2 "${VT_UIA_LIBERATION_SANS}")
    target_compile_definitions(${t} PRIVATE VT_UIA_DEJAVU_SANS="${VT_UIA_DEJAVU_SANS}"
      VT_UIA_LIBERATION_SANS="${VT_UIA_LIBERATION_SANS}")
  endforeach()
endif()

# Every test finds its data files.
file(GLOB _vt_uia_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp")
foreach(f IN LISTS _vt_uia_tests)
  get_filename_component(name "${f}" NAME_WE)
  if(TARGET vt_uia_${name})
    target_compile_definitions(vt_uia_${name} PRIVATE VT_UIA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  endif()
endforeach()

if(TARGET vt_uia_picture_loader_test)
  vt_add_resources(vt_uia_picture_loader_test ENTRIES PICTURE two_by_two.png tests/data/two_by_two.png)
endif()
