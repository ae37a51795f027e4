#!/usr/bin/env python3
"""Checks the making of the engine archive whose replaced functions are weak
(cmake/MakeEngineArchive.cmake).

    run.py --cmake CMAKE --archive ENGINE_ARCHIVE --replaced NAME,... --forwarded NAME,... --built ARCHIVE

First on planted archives, each a small engine compiled here, which the making
must refuse with the sentence that says why (or, for a file that is no archive,
with the tool's own message), or, for a function in a section of its own, edit
with the original kept at the function's own place; then on the engine archive,
which it must edit into the same archive as the build's, each replaced function
weak and each forwarded one kept under kestrelonEngine_NAME where the function
stands. All of it once for each of the callers' languages below: the making
reads the binary tools' listings, which those tools translate, so in any
language the refusals must be the same and the engine archive the C locale's,
byte for byte.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# A member of the engine that calls the replaced function by its name, as the
# engine's own members do.
CALLER = """
void SetHaltExecution(void *env, int value);
void HaltRules(void *env) { SetHaltExecution(env, 1); }
"""

ENGINE = """
int halted;
int RulesFired(int count) { return count + halted; }
void SetHaltExecution(void *env, int value) { (void)env; halted = value; }
"""

# Each row: what is planted, the engine member's source and compiler flags, whether
# the caller member is in the archive, and the sentence the making refuses it
# with (None: the making edits it).
PLANTED = [
    ("the function in a section of its own",
     ENGINE, ["-O1", "-fPIC", "-ffunction-sections"], True, None),
    ("a call settled by the assembler (no semantic interposition)",
     ENGINE + "void HaltAll(void *env) { SetHaltExecution(env, 1); halted++; }\n",
     ["-O1", "-fPIC", "-fno-semantic-interposition", "-fno-inline"], True,
     "engine.o of {archive} calls SetHaltExecution at .text+0x{at} without a relocation against its name, so "
     "that call would not reach the program's replacement of SetHaltExecution."),
    ("a call through the function's section (no semantic interposition, a section each)",
     ENGINE + "void HaltAll(void *env) { SetHaltExecution(env, 1); halted++; }\n",
     ["-O1", "-fPIC", "-fno-semantic-interposition", "-fno-inline", "-ffunction-sections"], True,
     "engine.o of {archive} reaches SetHaltExecution through .text.SetHaltExecution at .text.HaltAll+0x{at}, "
     "not through a relocation against its name, so the engine's calls that way would not reach the program's "
     "replacement of SetHaltExecution."),
    ("a table of functions through a static alias",
     ENGINE + "static void haltHere(void *, int) __attribute__((alias(\"SetHaltExecution\")));\n"
              "void (*haltTable[])(void *, int) = { haltHere };\n",
     ["-O0", "-fPIC"], True,
     "engine.o of {archive} reaches SetHaltExecution through .text at .data.rel.local+0x{at}, not through a "
     "relocation against its name, so the engine's calls that way would not reach the program's replacement of "
     "SetHaltExecution."),
    ("a second global name",
     ENGINE + "void HaltNow(void *, int) __attribute__((alias(\"SetHaltExecution\")));\n",
     ["-O1", "-fPIC"], True,
     "SetHaltExecution has a second name HaltNow in engine.o of {archive}: the engine's calls by that name "
     "would not reach the program's replacement of SetHaltExecution."),
    ("no call by name",
     ENGINE, ["-O1", "-fPIC"], False,
     "Nothing in {archive} calls SetHaltExecution by its name, so the engine's own calls would not reach the "
     "program's replacement of it."),
    ("the compiler's intermediate code",
     ENGINE, ["-O1", "-fPIC", "-flto", "-ffat-lto-objects"], True,
     "engine.o of {archive} holds the compiler's intermediate code (LTO), from which the link would build it "
     "anew without the weak functions, so the engine's functions cannot be replaced in it."),
    ("a file that is no archive",
     None, [], False,
     "objdump: {archive}: file format not recognized"),
]

# The callers' languages, each an environment's changes (None: the variable
# unset), the C locale first. French is one of the languages that Debian's
# binary tools speak; it comes in LC_ALL, in LANG, or in LANGUAGE, which GNU
# gettext prefers to every other variable unless the locale is C (C.UTF-8 is
# not C there).
FRENCH = "fr_FR.UTF-8"
CALLERS = [
    ("the C locale", {"LC_ALL": "C", "LANGUAGE": None}),
    ("French in LC_ALL", {"LC_ALL": FRENCH, "LANGUAGE": None}),
    ("French in LANG and LANGUAGE", {"LC_ALL": None, "LC_MESSAGES": None, "LANG": FRENCH, "LANGUAGE": "fr"}),
    ("French in LANGUAGE with LC_ALL=C.UTF-8", {"LC_ALL": "C.UTF-8", "LANGUAGE": "fr"}),
]


def environment(changes, locales):
    """The test's environment with the changes made, the locales made here found in the folder."""
    made = dict(os.environ, LOCPATH=locales)
    for name, value in changes.items():
        if value is None:
            made.pop(name, None)
        else:
            made[name] = value
    return made


def make_locales(top):
    """The folder, inside top, of the French locale made from Debian's locale sources, or None, said why."""
    locales = os.path.join(top, "locales")
    os.makedirs(locales)
    done = subprocess.run(["localedef", "-i", FRENCH.split(".")[0], "-f", "UTF-8", os.path.join(locales, FRENCH)],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        print("the French locale cannot be made (Debian's locales package missing?): " + done.stdout)
        return None
    return locales


def tools_speak_french(archive, locales):
    """Whether objdump, in each French caller's environment, lists the archive in other words than in C."""
    def listing(changes):
        return subprocess.run(["objdump", "-f", archive], stdout=subprocess.PIPE, text=True, check=True,
                              env=environment(changes, locales)).stdout
    english = listing(CALLERS[0][1])
    speaking = True
    for caller, changes in CALLERS[1:]:
        if listing(changes) == english:
            print("objdump speaks no French with %s (binutils' messages missing?), so the languages are not "
                  "tried" % caller)
            speaking = False
    return speaking


def make_archive(cmake, archive, output, replaced, forwarded, env):
    """The making's exit status and its messages, words separated by single spaces."""
    done = subprocess.run([cmake, "-DCLIPS_ARCHIVE=" + archive, "-DOUTPUT=" + output,
                           "-DWORK_DIR=" + os.path.join(os.path.dirname(output), "members"),
                           "-DENGINE_REPLACED=" + replaced, "-DENGINE_FORWARDED=" + forwarded,
                           "-P", os.path.join(TOP, "cmake", "MakeEngineArchive.cmake")],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    return done.returncode, " ".join(done.stdout.split())


def symbols(archive):
    """Each defined symbol of the archive: its name, then (binding and type flags, section, place)."""
    listing = subprocess.run(["objdump", "-t", archive], stdout=subprocess.PIPE, text=True, check=True).stdout
    found = {}
    for line in listing.splitlines():
        fields = line.split("\t")
        if len(fields) == 2 and " " in fields[1] and len(fields[0]) > 25 and fields[0][25:] != "*UND*":
            place, flags, section = fields[0][:16], fields[0][17:24], fields[0][25:]
            found[fields[1].split(" ", 1)[1]] = (flags, section, place)
    return found


def edit_faults(archive, replaced, forwarded):
    """What the edited archive gets wrong: a replaced function left strong, or an original not kept at its place."""
    faults = []
    found = symbols(archive)
    for name in replaced:
        flags, section, place = found.get(name, ("", "", ""))
        if flags[1] != "w":
            faults.append("%s is not weak (%r)" % (name, flags))
        kept = found.get("kestrelonEngine_" + name)
        if name in forwarded and (kept is None or kept[1:] != (section, place)):
            faults.append("kestrelonEngine_%s stands at %s, %s at %s:%s" % (name, kept and ":".join(kept[1:]),
                                                                             name, section, place))
    return faults


def compile_member(top, name, source, flags):
    """The path of the member NAME.o compiled from the source in the folder."""
    with open(os.path.join(top, name + ".c"), "w") as f:
        f.write(source)
    subprocess.run(["gcc", "-c"] + flags + [name + ".c"], cwd=top, check=True)
    return os.path.join(top, name + ".o")


def planted_cases_caught(cmake, caller_name, env):
    ok = True
    with tempfile.TemporaryDirectory() as shared:
        caller = compile_member(shared, "caller", CALLER, ["-O1", "-fPIC"])
        for what, source, flags, called, sentence in PLANTED:
            with tempfile.TemporaryDirectory() as top:
                archive = os.path.join(top, "libclips.a")
                if source is None:
                    with open(archive, "w") as f:
                        f.write("no archive\n")
                else:
                    members = [compile_member(top, "engine", source, flags)] + ([caller] if called else [])
                    subprocess.run(["ar", "rc", archive] + members, check=True)
                output = os.path.join(top, "edited.a")
                status, said = make_archive(cmake, archive, output, "SetHaltExecution", "SetHaltExecution", env)
                if sentence is None:
                    faults = ["refused: " + said] if status != 0 else edit_faults(output, ["SetHaltExecution"],
                                                                                  ["SetHaltExecution"])
                else:
                    # The place named in the sentence is the compiler's; any place matches it.
                    pattern = "[0-9a-f]+".join(re.escape(part) for part in
                                               sentence.format(archive=archive, at="\0").split("\0"))
                    caught = status != 0 and re.search(pattern, said) and not os.path.exists(output)
                    faults = [] if caught else ["not caught: %d %s" % (status, said)]
                for fault in faults:
                    print("planted %s, %s: %s" % (what, caller_name, fault))
                    ok = False
    return ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--archive", required=True)
    parser.add_argument("--replaced", required=True)
    parser.add_argument("--forwarded", required=True)
    parser.add_argument("--built", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as top:
        locales = make_locales(top)
        if locales is None or not tools_speak_french(args.archive, locales):
            return 1
        # The C locale's archive must be the build's, and every other caller's the C locale's.
        faults, caught = [], True
        expected, expected_name = args.built, "the build's " + args.built
        for number, (caller, changes) in enumerate(CALLERS):
            env = environment(changes, locales)
            caught = planted_cases_caught(args.cmake, caller, env) and caught
            output = os.path.join(top, "made-%d" % number, "libclips-replaceable.a")
            os.makedirs(os.path.dirname(output))
            status, said = make_archive(args.cmake, args.archive, output, args.replaced, args.forwarded, env)
            if status != 0:
                faults.append("the engine archive refused, %s: %s" % (caller, said))
                continue
            faults += ["%s: %s" % (caller, fault)
                       for fault in edit_faults(output, args.replaced.split(","), args.forwarded.split(","))]
            with open(output, "rb") as made, open(expected, "rb") as wanted:
                if made.read() != wanted.read():
                    faults.append("the archive made with %s differs from %s" % (caller, expected_name))
            if number == 0:
                expected, expected_name = output, "the C locale's"
    for fault in faults:
        print(fault)
    return 1 if faults or not caught else 0


if __name__ == "__main__":
    sys.exit(main())
