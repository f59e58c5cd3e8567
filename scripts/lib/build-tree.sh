# The configuration of build/, sourced by scripts/run, scripts/test and scripts/measure-resources: they build in that
# one tree, so each one's targets are built once whichever runs first. Options that differed between them would
# reconfigure the tree and compile everything again.
# A unity build compiles each library's sources in batches, which more than halves their share of a cold build; the
# header check adds a target only scripts/test builds (it compiles each header on its own, which the unity batches
# and precompiled headers cannot show to miss an include).
main_tree_options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON -DTARNWELL_HEADER_CHECK=ON)
