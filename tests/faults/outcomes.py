"""The table of fault outcomes (outcomes.json beside this file), for the Python judges.

  OUTCOMES                  the classes in the table's order: dicts of id, name, judgement,
                            suites, meaning
  ids(suite, judgement...)  the ids of a suite's classes of those judgements, in order
  name(id)                  the name the tables print
  summary(suite, counts)    "recovered 51, box at creation 34, ...": the sound classes, then
                            the others runs ended in, with {id: runs}
"""
import json
import os

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "outcomes.json")) as _file:
    OUTCOMES = json.load(_file)["outcomes"]
_BY_ID = {o["id"]: o for o in OUTCOMES}


def ids(suite, *judgements):
    return [o["id"] for o in OUTCOMES if suite in o["suites"] and o["judgement"] in judgements]


def name(outcome_id):
    return _BY_ID[outcome_id]["name"]


def summary(suite, counts):
    return ", ".join("%s %d" % (o["name"], counts.get(o["id"], 0)) for o in OUTCOMES
                     if suite in o["suites"] and (o["judgement"] == "sound" or counts.get(o["id"])))
