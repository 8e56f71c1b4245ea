#!/bin/sh
# Fails if the firmware image calls into the host behind the board's back: its heap, its files,
# its sockets, its clock, or a part of the C++ library that allocates for itself.
usage="usage: check_imports.sh IMAGE

Fails, and removes IMAGE, if the firmware image calls into the host behind the board's back."
case ${1:-} in
-h | --help) echo "$usage"; exit 0 ;;
'') echo "$usage" >&2; exit 2 ;;
esac

forbidden='^(malloc|calloc|realloc|free|posix_memalign|aligned_alloc|v?asprintf|getline'
forbidden="$forbidden"'|__v?f?printf_chk|fopen|open|read|write|socket|connect|select|poll'
forbidden="$forbidden"'|time|clock_gettime|gettimeofday|localtime(_r)?|rand|getrandom|u?sleep|exit'
forbidden="$forbidden"'|_Z(nw|na|dl|da).*|_ZNK?St7__cxx11.*|_ZNS[oi].*|_ZSt.*__throw_.*)$'

found=$(nm --dynamic --undefined-only --without-symbol-versions --just-symbols "$1" |
    grep -E "$forbidden" | c++filt)
[ -z "$found" ] && exit 0
printf 'error: the firmware must not call these host functions:\n%s\n' "$found" >&2
rm -f "$1"
exit 1
