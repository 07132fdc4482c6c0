#!/usr/bin/env bash
# Builds everything and runs every test: the normal build (unit, end-to-end and editor tests,
# the last under Xvfb), a second build of the in-process tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a third of the editor's concurrency test and of freeing the
# bundle's instances under ThreadSanitizer. Benchmarks are built, not run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh --tests

jobs="$(nproc)"

# An X server resets when its last client leaves, and drops a client whose connection it is
# still setting up at that moment: the test then dies of SIGPIPE. Tests come and go in parallel,
# so the server here never resets.
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset")

cmake -S . -B build-ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build-ci -j "$jobs"
"${xvfb[@]}" ctest --test-dir build-ci --output-on-failure --timeout 600 -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DVELMORAN_SANITIZE=ON -DVELMORAN_BUILD_PLUGIN=OFF -DVELMORAN_BUILD_BENCHMARKS=OFF
cmake --build build-sanitize -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"${xvfb[@]}" ctest --test-dir build-sanitize --output-on-failure --timeout 900 -j "$jobs"

# Under ThreadSanitizer, with the framework instrumented too: the editor refreshing beside the
# audio, compile and host threads; instances of the bundle freed in the lilv test host while an
# outside client floods their bridges with project changes, or while the host's UI thread waits
# for the freeing thread; and an instance freed while the message thread is inside its callbacks.
# Only those tests and what they load are built. A report fails them.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DVELMORAN_SANITIZE_THREAD=ON -DVELMORAN_BUILD_PLUGIN=ON -DVELMORAN_BUILD_BENCHMARKS=OFF
cmake --build build-tsan -j "$jobs" --target velmoran_editor_concurrency_tests velmoran_e2e_instance_lifecycle \
    velmoran_processor_tests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
build-tsan/tests/editor/shell/velmoran_editor_concurrency_tests
"${xvfb[@]}" build-tsan/tests/processor/velmoran_processor_tests --gtest_filter='Lifecycle.*'
"${xvfb[@]}" build-tsan/tests/e2e/velmoran_e2e_instance_lifecycle --gtest_filter='InstanceLifecycle.FreeingDuring*'
