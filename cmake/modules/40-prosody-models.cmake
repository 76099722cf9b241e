# The trainer of the duration networks, regression trees and decision trees
# (run by hand: see data/README.md, "Duration and prominence models"; the
# build uses the committed models).
add_executable(kelvara-train-prosody ${CMAKE_SOURCE_DIR}/tools/train_prosody.cpp)
target_link_libraries(kelvara-train-prosody PRIVATE kelvara_engine)
