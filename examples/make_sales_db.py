#!/usr/bin/env python3
"""Makes the example's SQLite database and a copy of the example report that
points at it.

    make_sales_db.py OUT_DIR [REPORT]

writes OUT_DIR/sales.db (the same rows every time) and, when REPORT is given,
OUT_DIR/sales_report.json: REPORT with its connection strings (and those of
its subreports) set to the absolute path of the new database. A relative
SQLite path is taken from the folder the designer was started in, so the
copy with the absolute path is the one that generates from anywhere.
"""
import json
import os
import sqlite3
import sys

REGIONS = ["North", "South", "East", "West"]
PRODUCTS = [("Pencil", 1.20), ("Notebook", 3.50), ("Stapler", 12.00), ("Folder", 2.10), ("Marker", 1.80),
            ("Scissors", 6.40)]


def make_database(path):
    tmp = path + ".tmp"
    if os.path.exists(tmp):
        os.remove(tmp)
    db = sqlite3.connect(tmp)
    db.execute("CREATE TABLE sales(id INTEGER PRIMARY KEY, sale_date TEXT, region TEXT, product TEXT,"
               " qty INTEGER, amount REAL)")
    rows = []
    for i in range(240):
        region = REGIONS[(i * 7) % len(REGIONS)]
        product, price = PRODUCTS[(i * 5 + i // 6) % len(PRODUCTS)]
        qty = 1 + (i * 13) % 9
        month = 1 + i % 12
        day = 1 + (i * 11) % 28
        rows.append((i + 1, "2026-%02d-%02d" % (month, day), region, product, qty, round(qty * price, 2)))
    db.executemany("INSERT INTO sales VALUES(?, ?, ?, ?, ?, ?)", rows)
    db.commit()
    db.close()
    os.replace(tmp, path)


def point_report_at(report_in, report_out, database):
    with open(report_in, encoding="utf-8") as f:
        report = json.load(f)
    connection = "Data Source=%s;Version=3" % os.path.abspath(database)

    def retarget(node):
        node["cs"] = connection
        by_type = node.get("connectionStringByServerType")
        if isinstance(by_type, dict):
            for key in by_type:
                by_type[key] = connection
        for sub in node.get("sr", []):
            retarget(sub)

    retarget(report)
    tmp = report_out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(report, f, ensure_ascii=False, separators=(",", ":"))
    os.replace(tmp, report_out)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    database = os.path.join(out, "sales.db")
    make_database(database)
    if len(argv) > 2:
        point_report_at(argv[2], os.path.join(out, "sales_report.json"), database)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
