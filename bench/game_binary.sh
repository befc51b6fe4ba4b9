# Sourced by the benchmarks: installs what they need and sets `binary` to the
# game they measure, TIBERLUND_BINARY or build/tiberlund built for it.
# Needs `here`, the checkout.
bash "$here/scripts/setup.sh" --bench
if [[ -z ${TIBERLUND_BINARY:-} ]]; then
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$here/build" --target tiberlund -j"$(nproc)" >/dev/null
fi
binary=$(realpath "${TIBERLUND_BINARY:-$here/build/tiberlund}")
