#!/usr/bin/python3
"""Reads NMEA sentences (one per line) with pynmea2, checksum checked, and prints for each the
fields it understood as "TYPE key=value ...". A sentence it refuses ends the run with status 1."""
import sys

import pynmea2


def fields(msg):
    kind = msg.sentence_type
    if kind in ("GGA", "GLL", "RMC"):
        out = {"lat": "%.9f" % msg.latitude if msg.lat else "", "lon": "%.9f" % msg.longitude if msg.lon else "",
               "time": msg.timestamp}
        if kind == "GGA":
            out.update(sats=msg.num_sats, hdop=msg.horizontal_dil, alt=msg.altitude, qual=msg.gps_qual)
        if kind == "RMC":
            out.update(date=msg.datestamp, speed=msg.spd_over_grnd, course=msg.true_course, status=msg.status)
        return out
    if kind == "VTG":
        return {"course": msg.true_track, "knots": msg.spd_over_grnd_kts, "kmh": msg.spd_over_grnd_kmph}
    if kind == "GSA":
        used = [getattr(msg, "sv_id%02d" % i) for i in range(1, 13)]
        return {"pdop": msg.pdop, "hdop": msg.hdop, "vdop": msg.vdop, "used": " ".join(u for u in used if u)}
    if kind == "GSV":
        return {"inview": msg.num_sv_in_view, "messages": msg.num_messages, "number": msg.msg_num}
    if kind == "ZDA":
        return {"time": msg.timestamp, "day": msg.day, "month": msg.month, "year": msg.year}
    if kind == "GST":
        return {"major": msg.std_dev_major, "minor": msg.std_dev_minor, "north": msg.std_dev_latitude,
                "east": msg.std_dev_longitude, "up": msg.std_dev_altitude}
    if kind == "ALM":
        return {"prn": msg.sat_prn_num, "week": msg.gps_week_num}
    return {}


def main():
    for line in open(sys.argv[1], encoding="ascii"):
        line = line.strip()
        if not line:
            continue
        try:
            msg = pynmea2.parse(line, check=True)
        except pynmea2.ParseError as error:
            print("REFUSED %s: %s" % (line, error))
            return 1
        values = " ".join("%s=%s" % (k, str(v).replace(" ", "_")) for k, v in fields(msg).items())
        print(msg.talker + msg.sentence_type, values)
    return 0


if __name__ == "__main__":
    sys.exit(main())
