"""tavrin.lib declares every export, and each declaration says what the headers say."""

from __future__ import annotations

import ctypes
import re
import shutil
import subprocess
from ctypes import POINTER, c_char, c_char_p, c_int, c_int32, c_size_t, c_ssize_t, c_uint16
from ctypes import c_uint32, c_void_p

import pytest

from tavrin import lib

# The headers' C types as ctypes spells them, written out here on their own
# so that a wrong declaration in tavrin.lib cannot agree with itself.
C_TYPES = {
    "void": None,
    "int": c_int,
    "int32_t": c_int32,
    "uint32_t": c_uint32,
    "TavrinCamera": c_uint32,
    "BOOL": c_int32,
    "WORD": c_uint16,
    "DWORD": c_uint32,
    "UINT": c_uint32,
    "LRESULT": c_ssize_t,
    "INT_PTR": c_ssize_t,
    "WPARAM": c_size_t,
    "LPARAM": c_ssize_t,
    "HWND": c_void_p,
    "HINSTANCE": c_void_p,
    "HMENU": c_void_p,
    "void*": c_void_p,
    "const char*": c_char_p,
    "char*": POINTER(c_char),
    "int32_t*": POINTER(c_int32),
    "WCHAR*": POINTER(c_uint16),
    "const WCHAR*": POINTER(c_uint16),
    "TavrinCameraInfo*": POINTER(lib.TavrinCameraInfo),
    "MSG*": POINTER(lib.MSG),
    "const MSG*": POINTER(lib.MSG),
    "const WNDCLASSEXA*": POINTER(lib.WNDCLASSEXA),
    "DIALOGAUTOMATIONPROC": lib.DIALOGAUTOMATIONPROC,
    "char[][256]": POINTER(c_char * 256),
    "WCHAR[][256]": POINTER(c_uint16 * 256),
}

MACROS = {"TAVRIN_NAME_LIST_ENTRIES": "10", "TAVRIN_NAME_CHARS": "256"}


def parameter_type(text: str) -> str:
    """'const char* name' -> 'const char*'; 'char names[10][256]' -> 'char[][256]'."""
    text = " ".join(text.split())
    if text in ("void", "..."):
        return text
    array = re.fullmatch(r"(.+?)\s*\w+\[(\w+)\]\[(\w+)\]", text)
    if array:
        return f"{array.group(1)}[][{MACROS.get(array.group(3), array.group(3))}]"
    kind = re.sub(r"\s*\b\w+$", "", text)
    return kind.replace(" *", "*")


def header_prototypes(header_dir):
    """name -> (result type, [parameter types]) of every TAVRIN_API function."""
    prototypes = {}
    for header in ("TavrinSdk.h", "TavrinPlatform.h"):
        lines = (header_dir / header).read_text().splitlines()
        text = " ".join(line for line in lines if not line.lstrip().startswith("#"))
        text = re.sub(r"/\*.*?\*/", " ", text)
        for match in re.finditer(r"TAVRIN_API\s+([^;(]+?)\s*(\w+)\s*\(([^;]*)\)\s*;", text):
            result = match.group(1).replace(" *", "*").strip()
            if match.group(1).rstrip().endswith("*") and not result.endswith("*"):
                result += "*"
            parameters = [parameter_type(p) for p in match.group(3).split(",")]
            prototypes[match.group(2)] = (" ".join(result.split()), parameters)
    return prototypes


def exported_functions():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm (binutils) is needed to list the library's exports")
    output = subprocess.run(
        [nm, "-D", "--defined-only", lib.library_path()], capture_output=True, text=True, check=True
    ).stdout
    return {fields[2] for fields in map(str.split, output.splitlines()) if fields[1] in "TtWw"}


def test_every_export_and_no_other_is_declared(header_dir):
    declared_in_header = {n for n in header_prototypes(header_dir) if n.startswith("Tavrin_")}
    assert set(lib.SDK_FUNCTIONS) == declared_in_header
    exported = {name for name in exported_functions() if name.startswith("Tavrin_")}
    assert exported == set(lib.SDK_FUNCTIONS)


def test_each_declaration_matches_its_header_prototype(header_dir):
    prototypes = header_prototypes(header_dir)
    dll = lib.load()
    mismatches = []
    for name in lib.declared_names():
        assert name in prototypes, f"{name} is declared but no header declares it"
        result, parameters = prototypes[name]
        function = getattr(dll, name)
        expected_arguments = [C_TYPES[p] for p in parameters if p not in ("void", "...")]
        variadic = parameters[-1] == "..."
        assert variadic == (name in lib.VARIADIC), name
        if function.restype is not C_TYPES[result] or function.argtypes != expected_arguments:
            mismatches.append((name, result, parameters, function.restype, function.argtypes))
    assert mismatches == []


RECORDS = {
    "POINT": lib.POINT,
    "MSG": lib.MSG,
    "WNDCLASSEXA": lib.WNDCLASSEXA,
    "TavrinCameraInfo": lib.TavrinCameraInfo,
    "TavrinFrameInfo": lib.TavrinFrameInfo,
}


def test_records_have_the_compilers_layout(header_dir, tmp_path):
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        pytest.skip("a C compiler is needed to read the headers' layouts")
    lines = ["#include <stdio.h>", "#include <stddef.h>", '#include "TavrinSdk.h"']
    lines.append("int main(void) {")
    for record, structure in RECORDS.items():
        lines.append(f'    printf("{record} size %zu\\n", sizeof({record}));')
        for field, _ in structure._fields_:
            lines.append(f'    printf("{record} {field} %zu\\n", offsetof({record}, {field}));')
    lines += ["    return 0;", "}"]
    source = tmp_path / "layout.c"
    source.write_text("\n".join(lines))
    program = tmp_path / "layout"
    subprocess.run([compiler, "-I", str(header_dir), str(source), "-o", str(program)], check=True)
    compiled = subprocess.run([str(program)], capture_output=True, text=True, check=True).stdout

    ours = []
    for record, structure in RECORDS.items():
        ours.append(f"{record} size {ctypes.sizeof(structure)}")
        ours += [f"{record} {f} {getattr(structure, f).offset}" for f, _ in structure._fields_]
    assert compiled.splitlines() == ours


def test_library_path_follows_the_environment(monkeypatch):
    monkeypatch.setenv("TAVRIN_LIBRARY", "/some/where/libTavrinSdk_USB3_730QV.so.1")
    assert lib.library_path() == "/some/where/libTavrinSdk_USB3_730QV.so.1"
    monkeypatch.delenv("TAVRIN_LIBRARY")
    assert lib.library_path() == "libTavrinSdk_USB3_730QV.so.1"
