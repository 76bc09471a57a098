#!/usr/bin/env bash
# Stands in for the groundwater-flow model in the calibration tests; forward_run.sh runs it
# in a run directory. Like the model it reads hcond3.ref and writes bigtrn.hds and the two
# flow listings:
# - bigtrn.hds is STAND_IN_HEADS (a file of examples/gen_bigtrn), linked or copied;
# - flowfrontface.dat and flowrightface.dat are the sample listings of STAND_IN_LISTINGS
#   with every flow multiplied by K/7, K the new conductivity of cell (42,12) for the front
#   face and of cell (42,13) for the right face, so that ombrel's means follow the
#   parameters.
# A word in the run directory's stand_in.fault makes it fail as a model can:
#   fail     exits 3 and writes nothing
#   nothing  exits 0 and writes nothing
#   short    writes a head file of 10 records, which ends before the step kestrovan needs
#   badflow  writes a front listing whose fifth line holds a value that is not a number
#   emptyflow writes an empty right listing
#   flaky    exits 3 and writes nothing the first time (it leaves stand_in.tried), then
#            runs as the model does
set -eu
: "${STAND_IN_HEADS:?the head file to hand out}" "${STAND_IN_LISTINGS:?the sample listings}"

fault=
if [ -f stand_in.fault ]; then
  fault=$(cat stand_in.fault)
fi
case $fault in
fail)
  echo "stand-in model: failing as stand_in.fault asks" >&2
  exit 3
  ;;
nothing) exit 0 ;;
flaky)
  if [ ! -e stand_in.tried ]; then
    : >stand_in.tried
    echo "stand-in model: failing this first time, as stand_in.fault asks" >&2
    exit 3
  fi
  ;;
esac
if [ ! -f hcond3.ref ]; then
  echo "stand-in model: no hcond3.ref" >&2
  exit 3
fi

# Conductivities of (42,12) and (42,13): values 5 and 6 of record 1232.
read -r k_front k_right < <(awk 'NR == 1232 { print $5, $6; exit }' hcond3.ref)

# scaled SAMPLE K [BAD_LINE]: the sample listing, flows in columns 56-75 times K/7; the
# value on line BAD_LINE is made text that is not a number.
scaled() {
  awk -v k="$2" -v bad="${3:-0}" '
    NR == 1 { print; next }
    NR == bad { printf "%s%20s\n", substr($0, 1, 55), "3.89x346E+00"; next }
    { printf "%s%20.6E\n", substr($0, 1, 55), substr($0, 56, 20) * k / 7 }' "$1"
}
bad_line=0
[ "$fault" != badflow ] || bad_line=5
scaled "$STAND_IN_LISTINGS/flowfrontface.dat" "$k_front" "$bad_line" >flowfrontface.dat
if [ "$fault" = emptyflow ]; then
  : >flowrightface.dat
else
  scaled "$STAND_IN_LISTINGS/flowrightface.dat" "$k_right" >flowrightface.dat
fi

# Never written through: an old bigtrn.hds may be a link to STAND_IN_HEADS itself.
rm -f bigtrn.hds
if [ "$fault" = short ]; then
  head -c $((10 * 86988)) "$STAND_IN_HEADS" >bigtrn.hds
else
  ln -f "$STAND_IN_HEADS" bigtrn.hds 2>/dev/null || cp "$STAND_IN_HEADS" bigtrn.hds
fi
