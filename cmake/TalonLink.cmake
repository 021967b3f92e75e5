# The engine and game libraries are object libraries: components register
# themselves with static initialisers, and every program gets all of them.
function(talon_link_all target)
  target_link_libraries(${target} PRIVATE talon_game talon_platform)
endfunction()
