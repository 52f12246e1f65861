# Runs the benchmark on a 3 x 3 grid and checks that it ends with exit code 0
# and prints the grid size and object count first and then every figure, one
# "name: value" line each. A second run without SUMO's programs says so in
# the lines of netconvert and still ends with 0.
if(NOT BENCH)
  message(FATAL_ERROR "BENCH (the benchmark program) not given")
endif()

execute_process(COMMAND ${BENCH} --size 3 --queries 200
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "kavrela-bench exited with ${rc}\n${out}\n${err}")
endif()

if(NOT out MATCHES "^grid_size: 3x3\nobjects: [0-9]+\n")
  message(FATAL_ERROR "the grid size and object count do not come first:\n${out}")
endif()

set(names
  grid_size objects build_s fresh_memory_ms_per_mb
  document_mb save_s save_mb_per_s document_full_mb save_full_s save_full_mb_per_s
  destroy_s
  xml_elements xml_floor_s load_s load_ratio_to_xml_floor loaded_objects
  loaded_network_mb loaded_bytes_per_object
  ids_past_end_objects ids_in_range_load_s ids_past_end_load_s ids_past_end_load_ratio
  xml_floor_full_s load_full_s load_full_ratio_to_xml_floor
  derived_geometry_first_s derived_geometry_cached_s
  route_found route_edges route_ms route_again_ms route_candidate_edges
  route_candidate_walk_ms
  index_build_s rect_queries rect_side_m rect_hits_per_query rect_query_index_us
  rect_query_scan_us rect_query_speedup rect_query_mismatches
  node_move_change_reports node_move_objects_touched
  node_move_touched_outside_neighbourhood node_move_ms
  to_sumo_s save_as_project_s sumo_net_mb save_as_source_s export_s export_us_per_junction
  netconvert_s export_ratio_to_netconvert target_export_within_half_of_netconvert
  sumo_model_destroy_s
  scene_items scene_build_s scene_build_ratio_to_load drag_step_ms drag_step_refresh_ms
  scene_bytes_per_object
  undo_remove_100_nodes_push_s undo_remove_100_nodes_undo_s undo_remove_100_nodes_redo_s
  undo_remove_100_nodes_s undo_bytes_per_removed_object target_undo_remove_within_1s
  selected_lanes select_all_lanes_ms deselect_all_lanes_ms removed_junctions
  remove_selected_1000_junctions_ms selected_lanes_half select_all_lanes_ms_half
  deselect_all_lanes_ms_half removed_junctions_half remove_selected_1000_junctions_ms_half
  select_all_lanes_first_ms deselect_all_lanes_first_ms remove_selected_1000_junctions_first_ms
  select_all_lanes_first_ms_half deselect_all_lanes_first_ms_half
  remove_selected_1000_junctions_first_ms_half
  select_all_lanes_growth deselect_all_lanes_growth remove_selected_1000_junctions_growth
  select_all_lanes_growth_pairs deselect_all_lanes_growth_pairs
  remove_selected_1000_junctions_growth_pairs
  select_all_lanes_best_ratio deselect_all_lanes_best_ratio
  remove_selected_1000_junctions_best_ratio
  peak_rss_mb library_warnings
  target_load_within_3x_floor target_save_25_mb_per_s target_route_under_50_ms
  target_query_100x_faster_than_scan target_node_move_local
  target_scene_build_within_load target_drag_step_under_16_ms
  target_editor_selection_under_2_s_and_linear
  destroy_loaded_s total_s)
foreach(name ${names})
  if(NOT out MATCHES "(^|\n)${name}: [^\n]+\n")
    message(FATAL_ERROR "no line \"${name}: ...\" in the output:\n${out}")
  endif()
endforeach()

# The tiny grid reads back whole, has its route, and its index answers as
# the scan does.
foreach(line "route_found: yes" "rect_query_mismatches: 0")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${line}\" in the output:\n${out}")
  endif()
endforeach()
string(REGEX MATCH "\nobjects: ([0-9]+)" _ "${out}")
set(built ${CMAKE_MATCH_1})
string(REGEX MATCH "\nloaded_objects: ([0-9]+)" _ "${out}")
if(NOT built OR NOT built EQUAL CMAKE_MATCH_1)
  message(FATAL_ERROR "built ${built} objects, loaded ${CMAKE_MATCH_1}")
endif()

# The editor's removal took junctions away in each size, every round alike.
foreach(name removed_junctions removed_junctions_half)
  if(NOT out MATCHES "\n${name}: [1-9][0-9]*\n")
    message(FATAL_ERROR "the editor's removal removed no junction (${name}):\n${out}")
  endif()
endforeach()
if(err MATCHES "not counted")
  message(FATAL_ERROR "a removal round removed other junctions than the first:\n${err}")
endif()

# The scene holds items and timed its build and a drag step.
if(NOT out MATCHES "\nscene_items: [1-9][0-9]*\n")
  message(FATAL_ERROR "the scene built no items:\n${out}")
endif()
foreach(name scene_build_s drag_step_ms drag_step_refresh_ms)
  if(NOT out MATCHES "\n${name}: [0-9]+\\.[0-9]+\n")
    message(FATAL_ERROR "no time in the line \"${name}: ...\":\n${out}")
  endif()
endforeach()

# The export wrote its files and timed each step.
foreach(name to_sumo_s save_as_project_s save_as_source_s export_s)
  if(NOT out MATCHES "\n${name}: [0-9]+\\.[0-9]+\n")
    message(FATAL_ERROR "no time in the line \"${name}: ...\":\n${out}")
  endif()
endforeach()

# netconvert, where installed, builds a network from the converter input.
if(NOT out MATCHES "\nnetconvert_s: ([0-9]+\\.[0-9]+|not found)\n")
  message(FATAL_ERROR "netconvert failed on the converter input:\n${out}\n${err}")
endif()

# Without SUMO: no netconvert to compare with.
set(nowhere ${CMAKE_CURRENT_BINARY_DIR}/no-sumo-here)
file(MAKE_DIRECTORY ${nowhere})
execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${nowhere} SUMO_HOME=${nowhere}
                        ${BENCH} --size 3 --queries 200
  RESULT_VARIABLE rc OUTPUT_VARIABLE out2 ERROR_VARIABLE err2)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "kavrela-bench without SUMO exited with ${rc}\n${out2}\n${err2}")
endif()
foreach(line "netconvert_s: not found" "export_ratio_to_netconvert: n/a (netconvert not found)"
             "target_export_within_half_of_netconvert: n/a")
  string(FIND "${out2}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${line}\" without SUMO:\n${out2}")
  endif()
endforeach()
message(STATUS "${out}")

# The legacy scene network on a tiny legacy grid: its load and drag figures.
execute_process(COMMAND ${BENCH} --legacy-scene-only --size 3
  RESULT_VARIABLE rc OUTPUT_VARIABLE out3 ERROR_VARIABLE err3)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "kavrela-bench --legacy-scene-only exited with ${rc}\n${out3}\n${err3}")
endif()
foreach(name legacy_scene_grid legacy_scene_items legacy_scene_load_ms legacy_plain_load_ms
             legacy_scene_load_ratio legacy_drag_step_ms legacy_whole_pass_ms
             legacy_drag_step_ratio legacy_hover_grid legacy_hover_move_us)
  if(NOT out3 MATCHES "(^|\n)${name}: [^\n]+\n")
    message(FATAL_ERROR "no line \"${name}: ...\" in the legacy scene output:\n${out3}")
  endif()
endforeach()
if(NOT out3 MATCHES "\nlegacy_scene_items: [1-9][0-9]*\n")
  message(FATAL_ERROR "the legacy scene built no items:\n${out3}")
endif()
