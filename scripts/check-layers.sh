#!/usr/bin/env bash
# The folders of src/ are layers: each may include and link only the layers
# below it. src/platform/ is rooms of one job each, one-way in the same way.
# Only the host room and the desktop's backends call the system's files and
# processes, and only the rooms that wrap an outside library include its
# headers. Prints every include, link or call that breaks these, and the
# folder and room graphs; exits 1 if there is any.
set -u
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top" || exit 2
# Bottom to top.
layers=(platform console sound speech synth tts recvoice speaking pagegen)
rooms=(base text host desktop com services)
declare -A rank roomRank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
for i in "${!rooms[@]}"; do roomRank[${rooms[$i]}]=$i; done

bad=0
declare -A edges roomEdges

# The room of a path under src/platform/ ("" when it is in none).
roomOf() {
    local rest=${1#src/platform/}
    [ "$rest" = "$1" ] && return
    rest=${rest%%/*}
    [ -n "${roomRank[$rest]+x}" ] && echo "$rest"
}

while IFS= read -r file; do
    from=${file#src/}; from=${from%%/*}
    if [ -z "${rank[$from]+x}" ]; then
        echo "unknown layer: $file (add src/$from to scripts/check-layers.sh)"; bad=1; continue
    fi
    fromRoom=
    if [ "$from" = platform ]; then
        fromRoom=$(roomOf "$file")
        if [ -z "$fromRoom" ]; then
            echo "unknown room: $file (add its folder to the rooms of scripts/check-layers.sh)"; bad=1; continue
        fi
    fi
    dir=$(dirname "$file")
    while IFS= read -r inc; do
        to=${inc%%/*}
        toRoom=
        if [ -n "$fromRoom" ]; then
            # Inside the platform a header is named from src/ or from the file's folder.
            if [ "$to" = platform ]; then
                toRoom=$(roomOf "src/$inc")
                [ -n "$toRoom" ] || { echo "unknown room: $file includes $inc"; bad=1; continue; }
            elif [ -e "$dir/$inc" ]; then
                toRoom=$(roomOf "$(realpath -m --relative-to=. "$dir/$inc")")
                [ -n "$toRoom" ] || { echo "include outside the platform by its folder: $file includes $inc"; bad=1; continue; }
                to=platform
            fi
        fi
        [ -n "${rank[$to]+x}" ] || continue
        if [ "$to" != "$from" ]; then
            edges["$from -> $to"]=1
            if [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
                echo "upward include: $file includes $inc"; bad=1
            fi
        elif [ -n "$toRoom" ] && [ "$toRoom" != "$fromRoom" ]; then
            roomEdges["$fromRoom -> $toRoom"]=1
            if [ "${roomRank[$toRoom]}" -ge "${roomRank[$fromRoom]}" ]; then
                echo "upward include between rooms: $file includes $inc"; bad=1
            fi
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find src -name '*.cpp' -o -name '*.hpp' -o -name '*.h' | sort)

# The synthesizer library uses nothing of src/.
while IFS= read -r hit; do echo "mbrola/ uses src/: $hit"; bad=1; done \
    < <(grep -rnE '#[[:space:]]*include[[:space:]]*"('"$(IFS='|'; echo "${layers[*]}")"')/' mbrola 2>/dev/null)

# Each layer's library links only layers below it, and each room's only rooms below it.
for cm in src/*/CMakeLists.txt; do
    from=$(basename "$(dirname "$cm")")
    for dep in $(sed -n 's/^auriva_subsystem([a-z]*\(.*\))/\1/p' "$cm"); do
        [ -n "${rank[$dep]+x}" ] || continue
        if [ "${rank[$dep]}" -ge "${rank[$from]}" ]; then echo "upward link: $from links $dep"; bad=1; fi
    done
done
while read -r room deps; do
    [ -n "${roomRank[$room]+x}" ] || { echo "unknown room in src/platform/CMakeLists.txt: $room"; bad=1; continue; }
    for dep in $deps; do
        if [ -z "${roomRank[$dep]+x}" ]; then echo "room $room links an unknown room: $dep"; bad=1
        elif [ "${roomRank[$dep]}" -ge "${roomRank[$room]}" ]; then echo "upward link between rooms: $room links $dep"; bad=1; fi
    done
done < <(sed -n 's/^auriva_room(\([a-z]*\)\(.*\))/\1\2/p' src/platform/CMakeLists.txt)

# The system's files and processes: their headers, and their calls by name,
# in comments and texts removed. A FILE of a file comes only from the opening
# calls, so the C library's other stream calls (printing to stderr) stay
# free. Our own functions are members or live in namespaces, so the short
# names they share with the system (open, read, poll, ...) count only called
# from the global namespace, "::open(", as this code calls the system; the
# rest count however they are called, but as members.
perl -e '
    my @headers = qw(unistd.h fcntl.h dlfcn.h poll.h dirent.h signal.h csignal pthread.h spawn.h
        termios.h glob.h ftw.h fnmatch.h libgen.h pwd.h grp.h netdb.h utime.h wordexp.h
        semaphore.h mqueue.h aio.h link.h filesystem fstream);
    my @prefixes = qw(sys/ netinet/ arpa/);
    my @named = qw(fopen fopen64 freopen fdopen popen pclose tmpfile tmpnam
        openat creat pread pread64 pwrite pwrite64 preadv pwritev lseek lseek64 fstat lstat fstatat statx
        readlink readlinkat realpath opendir fdopendir readdir closedir scandir nftw getcwd chdir fchdir
        mkdir mkdirat rmdir unlink unlinkat symlink linkat chmod fchmod chown fchown truncate ftruncate
        fsync fdatasync mmap munmap mkstemp mkostemp mkdtemp umask faccessat dup dup2 dup3 pipe pipe2
        fork vfork execv execve execvp execvpe execl execlp execle posix_spawn posix_spawnp
        waitpid wait3 wait4 waitid dlopen dlsym dlclose dlerror dladdr ppoll pselect
        epoll_create epoll_create1 epoll_ctl epoll_wait socketpair inotify_init inotify_init1
        sigaction sigprocmask pthread_sigmask sigpending sigtimedwait sigwait);
    # Named so only from the global namespace; those the C++ library has too
    # (std::rename, std::system, std::signal) count from it as well.
    my @short = qw(open close read write stat access rename remove poll select system kill signal
        link socket connect bind listen accept);
    my $std = join("|", qw(rename system signal));
    my $named = join("|", @named);
    my $short = join("|", @short);
    my $bad = 0;
    for my $file (@ARGV) {
        next if $file =~ m{^src/platform/host/} || $file =~ m{^src/platform/desktop/[^/]+/};
        open(my $in, "<", $file) or die "$file: $!";
        local $/; my $text = <$in>; close $in;
        # Comments and the texts of literals go, lines stay where they were.
        $text =~ s{//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\x27(?:\\.|[^\x27\\\n])*\x27}{
            my $m = $&; $m =~ /^"/ ? "\"\"" : $m =~ /^\x27/ ? "\x27 \x27" : ($m =~ tr/\n//) ? "\n" x ($m =~ tr/\n//) : " "
        }gse;
        my $line = 0;
        for my $l (split /\n/, $text, -1) {
            $line++;
            if ($l =~ /^\s*#\s*include\s*<([^>]+)>/) {
                my $h = $1;
                if (grep({ $_ eq $h } @headers) || grep({ index($h, $_) == 0 } @prefixes)) {
                    print "system header outside the host room: $file:$line: <$h>\n"; $bad = 1;
                }
                next;
            }
            while ($l =~ /(?:^|(?<=[^A-Za-z0-9_.>:])|(?<![A-Za-z0-9_:])::|\bstd::)($named)\s*\(/g) {
                print "system call outside the host room: $file:$line: $1\n"; $bad = 1;
            }
            while ($l =~ /(?<![A-Za-z0-9_:])::($short)\s*\(/g) {
                print "system call outside the host room: $file:$line: ::$1\n"; $bad = 1;
            }
            # std::remove of a file takes one argument; the algorithm takes three.
            while ($l =~ /\bstd::($std)\s*\(|\bstd::(remove)\s*\([^,()]*(?:\([^()]*\)[^,()]*)*\)/g) {
                print "system call outside the host room: $file:$line: std::" . ($1 // $2) . "\n"; $bad = 1;
            }
            while ($l =~ /\b(std::filesystem|(?:std::)?[io]?fstream|(?:std::)?filebuf)\b/g) {
                print "file stream outside the host room: $file:$line: $1\n"; $bad = 1;
            }
        }
    }
    exit $bad;
' $(find src -name '*.cpp' -o -name '*.hpp' -o -name '*.h' | sort) || bad=1

# Outside libraries are the rooms' that wrap them.
while IFS= read -r hit; do
    case "$hit" in
    src/platform/desktop/sdl/*) ;;
    src/platform/services/*'<espeak-ng/'* | src/platform/services/*'<libspeechd'* | src/platform/services/*'<brlapi'*) ;;
    *) echo "outside library's header outside its room: $hit"; bad=1 ;;
    esac
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(SDL|fontconfig/|espeak-ng/|libspeechd|brlapi)' src)

echo "folder includes (from -> to):"
for e in "${!edges[@]}"; do echo "  $e"; done | sort
echo "platform rooms, bottom to top: ${rooms[*]}"
echo "room includes (from -> to):"
for e in "${!roomEdges[@]}"; do echo "  $e"; done | sort
[ $bad -eq 0 ] && echo "no include or link points upward; system calls only in the host room and the backends" \
    || echo "LAYERING BROKEN"
exit $bad
