#!/usr/bin/env bash
# Runs the update service's HTTPS tests against loopback servers whose certificates come from
# a certificate authority made here. The tests run in private mount and network namespaces:
# the system's certificate folder is covered by one holding only that authority, the maker's
# update host resolves to 127.0.0.1, and only the loopback interface exists. Nothing changes
# for any other program.
#
# Usage: update_https_test.sh <ZorvTests binary> <maker's update host, https://name[:port]>
set -euo pipefail

TESTS="$1"
MAKER="$2"
FILTER='UpdateHttps*'
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

skip()
{
    echo "update_https_test: $1" >&2
    ZORV_TEST_UPDATE_SKIP="$1" exec "$TESTS" --gtest_filter="$FILTER"
}

if [ -z "${ZORV_UPDATE_TEST_NAMESPACE:-}" ]; then
    for tool in unshare mount ip openssl; do
        command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
    done
    if [ "$(id -u)" = "0" ]; then
        NS=(unshare --mount --net --propagation private)
    else
        NS=(unshare --map-root-user --mount --net --propagation private)
    fi
    "${NS[@]}" true >/dev/null 2>&1 || skip "private mount and network namespaces are not permitted here"
    ZORV_UPDATE_TEST_NAMESPACE=1 exec "${NS[@]}" bash "${BASH_SOURCE[0]}" "$@"
fi

# Inside the namespaces from here on.
PYTHON="$(command -v /usr/bin/python3 || command -v python3 || true)"
[ -n "$PYTHON" ] || skip "python3 is not installed"

WORK="$(mktemp -d)"
SERVER_PID=""
cleanup()
{
    if [ -n "$SERVER_PID" ]; then
        kill "$SERVER_PID" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

mount --make-rprivate /
ip link set lo up

HOSTPORT="${MAKER#https://}"
MAKER_HOST="${HOSTPORT%%:*}"
MAKER_PORT=443
if [ "$HOSTPORT" != "$MAKER_HOST" ]; then
    MAKER_PORT="${HOSTPORT##*:}"
fi

cd "$WORK"
key()
{
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key" 2>/dev/null
}
printf '%s\n' '[req]' 'distinguished_name=dn' '[dn]' '[ca]' 'basicConstraints=critical,CA:TRUE' \
    'keyUsage=critical,keyCertSign,cRLSign' 'subjectKeyIdentifier=hash' > ca.cnf
key ca
openssl req -x509 -new -key ca.key -out ca.pem -days 2 -subj "/CN=Zorv Update Test Authority" \
    -config ca.cnf -extensions ca 2>/dev/null
issue()
{
    key "$1"
    openssl req -new -key "$1.key" -out "$1.csr" -subj "/CN=$1" -config ca.cnf 2>/dev/null
    printf '%s\n' "subjectAltName=$2" 'basicConstraints=critical,CA:FALSE' \
        'keyUsage=critical,digitalSignature' 'extendedKeyUsage=serverAuth' 'authorityKeyIdentifier=keyid' > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$1.pem" -days 2 \
        -extfile "$1.ext" 2>/dev/null
}
issue server "IP:127.0.0.1"
issue wronghost "DNS:wrong.example"
issue maker "DNS:$MAKER_HOST"
# Right name, but signed by nobody the client trusts.
key untrusted
openssl req -x509 -new -key untrusted.key -out untrusted.pem -days 2 -subj "/CN=127.0.0.1" \
    -config ca.cnf -extensions ca -addext "subjectAltName=IP:127.0.0.1" 2>/dev/null

# The test authority as both the bundle file and the only certificate in the folder.
mkdir trust
cp ca.pem trust/ca-certificates.crt
cp ca.pem "trust/$(openssl x509 -noout -hash -in ca.pem).0"
mount --bind "$WORK/trust" /etc/ssl/certs

{ cat /etc/hosts; echo "127.0.0.1 $MAKER_HOST"; } > hosts
mount --bind "$WORK/hosts" /etc/hosts

"$PYTHON" "$HERE/update_https_server.py" --dir "$WORK" --lifetime 240 --maker-port "$MAKER_PORT" &
SERVER_PID=$!
for _ in $(seq 1 100); do
    [ -f "$WORK/ports.json" ] && break
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.1
done
[ -f "$WORK/ports.json" ] || { echo "update_https_test: the test servers did not start" >&2; exit 1; }

cd "$HERE"
ZORV_TEST_UPDATE_SERVERS="$WORK" "$TESTS" --gtest_filter="$FILTER"
