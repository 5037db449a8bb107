# What the install tests share, sourced by each: `fail`, a failed command reported with its
# script and line, a scratch folder `$box` removed at the end, and the project's one version.
shopt -s nullglob

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/} line $LINENO: $BASH_COMMAND" >&2' ERR

box=$(mktemp -d)
trap 'rm -rf "$box"' EXIT

# The version that CMakeLists.txt's project() gives, for the source tree $1.
project_version() {
  sed -n 's/^project(bank VERSION \([^ )]*\).*/\1/p' "$1/CMakeLists.txt"
}
