#!/usr/bin/python3
"""An ordinary NMEA client: reads sentences from a serial device (here a client port's
pseudo-terminal), parses each with pynmea2 with its checksum checked, and prints one line per
sentence with the fields it read: "<type> <talker> key=value ...", or "BAD <text> <reason>".
Usage: read_nmea.py <device> <sentences> [bytes per second]; with a rate it reads no faster, as a
slow logger does; it ends early when the device is silent for 30 s."""
import os
import select
import sys
import time

import pynmea2


def seconds_of_day(t):
    return t.hour * 3600 + t.minute * 60 + t.second + t.microsecond / 1e6


def position(s):
    """Latitude and longitude in degrees, or nothing when the sentence leaves them empty."""
    return dict(lat=s.latitude, lon=s.longitude) if s.lat and s.lon else {}


def fields(s):
    kind = s.sentence_type
    values = {}
    if getattr(s, 'timestamp', None):
        values['time'] = seconds_of_day(s.timestamp)
    if kind == 'GGA':
        values.update(position(s), quality=s.gps_qual, used=s.num_sats)
        if s.altitude is not None:
            values.update(alt=s.altitude, hdop=s.horizontal_dil)
    elif kind == 'GLL':
        values.update(position(s), status=s.status)
    elif kind == 'RMC':
        values.update(position(s), status=s.status, knots=s.spd_over_grnd, course=s.true_course)
        if s.datestamp:
            values['date'] = s.datestamp.isoformat()
    elif kind == 'VTG':
        values.update(course=s.true_track, knots=s.spd_over_grnd_kts, kmh=s.spd_over_grnd_kmph)
    elif kind == 'GSA':
        values.update(pdop=s.pdop, hdop=s.hdop, vdop=s.vdop)
    elif kind == 'GSV':
        values.update(inview=s.num_sv_in_view, number=s.msg_num, count=s.num_messages)
        blocks = [(getattr(s, 'sv_prn_num_%d' % n), getattr(s, 'snr_%d' % n)) for n in range(1, 5)]
        values['snr'] = ','.join('%s:%s' % block for block in blocks if block[0])
    elif kind == 'ZDA' and s.year:
        values['date'] = '%04d-%02d-%02d' % (int(s.year), int(s.month), int(s.day))
    return {key: value for key, value in values.items() if value not in (None, '')}


def main():
    device, wanted = sys.argv[1], int(sys.argv[2])
    rate = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    port = os.open(device, os.O_RDONLY | os.O_NOCTTY)
    pending = b''
    first = True
    printed = 0
    while printed < wanted:
        # A port that stays silent ends the reading rather than holding up the caller.
        if not select.select([port], [], [], 30)[0]:
            break
        chunk = os.read(port, max(1, rate // 10) if rate else 4096)
        if not chunk:
            break
        if rate:
            time.sleep(len(chunk) / rate)
        pending += chunk
        *lines, pending = pending.split(b'\n')
        for raw in lines:
            # The first piece may be the tail of a sentence sent before the port was opened.
            if first:
                first = False
                if not raw.startswith(b'$'):
                    continue
            line = raw.decode('ascii', 'replace').strip()
            try:
                sentence = pynmea2.parse(line, check=True)
                values = ' '.join('%s=%s' % item for item in fields(sentence).items())
                print(sentence.sentence_type, sentence.talker, values, flush=True)
            except (pynmea2.ParseError, ValueError, AttributeError, TypeError) as error:
                print('BAD', repr(line), error, flush=True)
            printed += 1
            if printed == wanted:
                break


if __name__ == '__main__':
    main()
