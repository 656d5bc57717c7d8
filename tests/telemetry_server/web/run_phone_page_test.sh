#!/usr/bin/env bash
# Runs the phone page's browser test; installs its npm package first when it is missing.
#   run_phone_page_test.sh <phone_page_server> <folder of mobile_web_app.html>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
command -v node >/dev/null || { echo "node is not installed (scripts/install-deps)" >&2; exit 1; }
browser="${CHROMIUM:-$(command -v chromium || true)}"
[ -n "$browser" ] || { echo "chromium is not installed (scripts/install-deps)" >&2; exit 1; }
if [ ! -f "$here/node_modules/playwright-core/package.json" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
CHROMIUM="$browser" exec node "$here/phone_page.test.mjs" "$@"
