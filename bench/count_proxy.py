#!/usr/bin/env python3
"""Forwards TCP connections from 127.0.0.1 to a port on this machine and counts the bytes that
come back, so that a benchmark can tell how much an installation fetched.

    count_proxy.py TARGET_PORT COUNT_FILE

Prints "listening on 127.0.0.1:PORT"; writes the bytes sent back so far to COUNT_FILE at least
every 20 ms while they change. Ends on SIGTERM.
"""
import asyncio
import os
import signal
import sys

target_port = int(sys.argv[1])
count_file = sys.argv[2]
received = 0


async def pipe(reader, writer, count):
    global received
    try:
        while data := await reader.read(256 * 1024):
            if count:
                received += len(data)
            writer.write(data)
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def handle(client_reader, client_writer):
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
    except OSError:
        client_writer.close()
        return
    await asyncio.gather(pipe(client_reader, server_writer, False),
                         pipe(server_reader, client_writer, True))


async def report():
    written = -1
    while True:
        if received != written:
            written = received
            with open(count_file + ".new", "w") as out:
                out.write(f"{written}\n")
            os.replace(count_file + ".new", count_file)
        await asyncio.sleep(0.02)


async def main():
    server = await asyncio.start_server(handle, "127.0.0.1", 0)
    print(f"listening on 127.0.0.1:{server.sockets[0].getsockname()[1]}", flush=True)
    stop = asyncio.get_running_loop().create_future()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set_result, None)
    reporter = asyncio.create_task(report())
    await stop
    reporter.cancel()
    with open(count_file, "w") as out:
        out.write(f"{received}\n")


asyncio.run(main())
