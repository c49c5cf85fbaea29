#!/usr/bin/env bash
# The test command: installs what is missing, then runs the steps of the table below, every
# build among them.
#
#   scripts/test.sh                   every step
#   scripts/test.sh --list            the table
#   scripts/test.sh --only NAME,...   those steps, with the steps they need
#
# The runner is scripts/steps.sh; the README's "The test command" says what each step checks.
set -uo pipefail
cd "$(dirname "$0")/.."

# lane     name             limit  needs               command
read -r -d '' steps_table <<'TABLE'
build      native            20m   -                   scripts/build.sh native
build      win64             20m   native              scripts/build.sh win64
build      win32             20m   native              scripts/build.sh win32
build      browser           20m   native              scripts/build.sh browser
linux      unit-tests        10m   native              ctest --preset native
linux      linux-program     15m   native              tests/linux/run.sh build/native
linux      wayland           10m   native              tests/wayland/run.sh build/native
linux      desktops          30m   native              tests/desktops/run.sh build/native
linux      atspi              5m   native              tests/linux/accessibility.sh build/native
linux      orca              10m   native              tests/linux/orca.sh build/native
linux      faults-linux      25m   native              tests/faults/linux/run.sh build/native
windows    i686-emulation    20m   -                   tests/i686/setup.sh
windows    pe-win32           5m   win32               scripts/check-pe.sh build/win32/fennrake.exe i686
windows    pe-win64           5m   win64               scripts/check-pe.sh build/win64/fennrake.exe x86_64
windows    e2e-x86_64        10m   win64               tests/e2e/run.sh build/win64
windows    e2e-i686          25m   win32,win64,i686-emulation  env FENNRAKE_EXE=build/win32/fennrake.exe E2E_ARTIFACTS=build/win32/tests/e2e/artifacts tests/e2e/run.sh build/win64
windows    deadlines         10m   win32,win64,i686-emulation  tests/e2e/deadlines.sh build/win64 build/win32
windows    faults-x86_64     20m   win64               env FAULTS_DEADLINE=1000 tests/faults/win32/run.sh build/win64
windows    faults-i686       20m   win32,win64,i686-emulation  env FAULTS_DEADLINE=1000 FAULTS_DRIVER=build/win64/tests/faults/win32/fault-driver.exe tests/faults/win32/run.sh build/win32
windows    soak-x86_64       15m   win64               tests/soak/run.sh build/win64 100
windows    soak-i686         15m   win32,win64,i686-emulation  env FENNRAKE_EXE=build/win32/fennrake.exe tests/soak/run.sh build/win64 20
own        steps              2m   -                   tests/steps/steps_test.sh
own        rebuild           25m   -                   tests/resources/rebuild.sh build/rebuilt
own        resources         10m   win32,win64,rebuild,i686-emulation  tests/resources/run.sh build/win32 build/win64 build/rebuilt
own        native-asan       20m   -                   cmake --preset native-asan && cmake --build --preset native-asan
own        sanitizers        20m   native,native-asan  tests/robustness/run.sh
own        fuzz              20m   -                   cmake --preset fuzz && cmake --build --preset fuzz
own        fuzzing           10m   fuzz                tests/fuzz/run.sh 25
own        browser-unit      10m   browser             ctest --preset browser
own        browser-page      20m   browser             tests/browser/run.sh build/browser
TABLE
steps_lanes=(build linux windows own)
steps_logs=build/test-logs
steps_before="timeout 30m scripts/install-deps.sh --test-command"
steps_usage="$0 [--list | --only NAME,...]"
source scripts/steps.sh "$@"
