#!/usr/bin/env bash
# Runs one group of a GoogleTest executable's cases for CTest:
#   run_test_group.sh <json report> <executable> <filter>
# QV_GTEST_FILTER, when set, runs those cases instead (one case of the group,
# say). The report is GoogleTest's JSON, which scripts/test adds up.
set -euo pipefail
report=$1 exe=$2 filter=$3
mkdir -p "$(dirname "$report")"
rm -f "$report"
exec "$exe" "--gtest_filter=${QV_GTEST_FILTER:-$filter}" "--gtest_output=json:$report"
