#!/usr/bin/env python3
"""Generates the Jcid<Name>Generated accessor classes from accessors.table.

Usage: generate_accessors.py TABLE OUTDIR   writes the sources into OUTDIR
       generate_accessors.py TABLE --list   prints the file names it writes
"""

import os
import sys

SCALAR = {
    "bool": "bool", "u8": "uint8_t", "u16": "uint16_t", "u32": "uint32_t", "float": "float",
    "ustr": "String", "astr": "String", "guid": "UUID", "time32": "DateTime", "filetime": "DateTime",
    "exguid": "UUIDex", "firstid": "UUIDex",
}
STRUCTURED = {"layout": "LayoutAlignment", "numfmt": "NumberListFormat",
              "notestatus": "NoteTagPropertyStatus", "inkpoints": "InkPoints"}
CONVERTER = {"layout": "LayoutAlignment", "numfmt": "NumberListFormat",
             "notestatus": "NoteTagPropertyStatus", "inkpoints": "InkPoints"}
# A stored property kept aside, written back as it was read.
KEEP = "std::make_shared<MSONESTORE::PropertyID>(p)"

READ = {"bool": "p.GetBoolValue()", "u8": "p.GetAsByte()", "u16": "p.GetAsUInt16()",
        "u32": "p.GetAsUInt32()", "float": "p.GetAsFloat()", "ustr": "p.GetAsUnicodeString()",
        "astr": "p.GetAsASCIIString()", "guid": "p.GetAsGuid()", "time32": "p.GetAsTime32()",
        "filetime": "p.GetAsFileTime()", "exguid": "p.GetAsExtendedGuid()",
        "firstid": "p.GetAsFirstIDInList()", "guids": "p.GetAsGuidsList()",
        "bytes": "p.GetAsDataContainer()"}
WRITE = {"bool": "SetBoolValue", "u8": "SetAsByte", "u16": "SetAsUInt16", "u32": "SetAsUInt32",
         "float": "SetAsFloat", "ustr": "SetAsUnicodeString", "astr": "SetAsASCIIString",
         "guid": "SetAsGuid", "time32": "SetAsTime32", "filetime": "SetAsFileTime",
         "exguid": "SetAsExtendedGuid", "firstid": "SetAsFirstIDInList", "guids": "SetAsGuidsList",
         "bytes": "SetAsDataContainer"}

# Virtual operations the node bases declare and the generated classes implement.
BASE_VIRTUALS = {
    "ElementChildNodesContainer": {"SetElementChildNodesIDs", "SetElementChildNodes",
                                   "SetOutlineElementChildLevel", "SetLastModifiedTime",
                                   "MarkElementChildNodes"},
}
BASE_VIRTUALS["TopContentContainer"] = BASE_VIRTUALS["ElementChildNodesContainer"] | {
    "SetEnforceOutlineStructure", "SetLayoutMaxWidth", "SetRgOutlineIndentDistance",
    "SetBodyTextAlignment"}
TEXT_KINDS = {"ustr", "astr"}
KEPT_KINDS = TEXT_KINDS | {"firstid"}
BASE_GETTERS = {"ElementChildNodes", "ElementChildNodesIDs", "OutlineElementChildLevel",
                "EnforceOutlineStructure", "LayoutMaxWidth", "RgOutlineIndentDistance",
                "BodyTextAlignment"}


class Row:
    def __init__(self, fields, line):
        if len(fields) < 5:
            raise SystemExit(f"accessors.table:{line}: a row needs bit, property, ID, kind and default")
        self.bit = int(fields[0])
        self.name = fields[1]
        self.id = None if fields[2] == "-" else int(fields[2], 16)
        self.kind = fields[3]
        self.default = fields[4]
        self.flags = set()
        self.alt = None
        for f in fields[5:]:
            if f.startswith("alt="):
                self.alt = int(f[4:], 16)
            else:
                self.flags.add(f)
        if not (0 <= self.bit < 64):
            raise SystemExit(f"accessors.table:{line}: bit out of range")

    @property
    def accessor(self):
        return "noacc" not in self.flags

    def ctype(self):
        k = self.kind
        if k in SCALAR:
            return SCALAR[k]
        if k in STRUCTURED:
            return STRUCTURED[k]
        if k == "guids":
            return "std::list<UUID>"
        if k == "idlist":
            return "std::list<UUIDex>"
        if k == "bytes":
            return "std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData>"
        if k == "array":
            return "std::shared_ptr<MSONESTORE::PrtArrayOfPropertyValues>"
        if k.startswith("mem:"):
            return k[4:]
        if k.startswith("ptr:"):
            return k[4:] + "*"
        if k.startswith("list:"):
            return "std::list<" + k[5:] + ">"
        raise SystemExit(f"unknown kind {k}")

    def is_list(self):
        return self.kind.startswith("list:") or (self.kind in ("idlist", "guids") and self.accessor)

    def mask(self):
        return f"(uint64_t{{1}} << {self.bit})"


class Klass:
    def __init__(self, fields, line):
        self.name = fields[0]
        self.jcid = int(fields[1], 16)
        self.base = "FormatObject"
        self.ifaces = []
        self.flags = set()
        self.hooks = []
        self.readhooks = []
        self.inithooks = []
        self.customhooks = []
        for f in fields[2:]:
            key, _, value = f.partition("=")
            if key == "base":
                self.base = value
            elif key == "ifaces":
                self.ifaces = value.split(",")
            elif key in ("hooks", "readhooks", "inithooks", "customhooks"):
                setattr(self, key, value.split(","))
            else:
                self.flags.add(f)
        self.rows = []

    @property
    def cls(self):
        return f"Jcid{self.name}Generated"


def parse(path):
    classes = []
    with open(path, encoding="utf-8") as fh:
        for n, raw in enumerate(fh, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if fields[0] == "@class":
                classes.append(Klass(fields[1:], n))
            else:
                if not classes:
                    raise SystemExit(f"accessors.table:{n}: row before any class")
                classes[-1].rows.append(Row(fields, n))
    for k in classes:
        bits = [r.bit for r in k.rows]
        if sorted(bits) != list(range(len(bits))):
            raise SystemExit(f"{k.name}: bits must be 0..n-1 without gaps")
    return classes


def forward_types(k):
    names = set()
    for r in k.rows:
        t = None
        if r.kind.startswith("ptr:"):
            t = r.kind[4:]
        elif r.kind.startswith("list:"):
            t = r.kind[5:].rstrip("*")
        if t and (t.startswith("Jcid") or t in ("NoteTagState", "InkPacketDataDefinition")):
            names.add(t)
    names.discard(k.cls)
    return sorted(names)


def header(k):
    base_include = ("shared/MS/ONE/ComplexTypes/ElementChildNodesContainer.h"
                    if k.base != "FormatObject" else "shared/MS/ONE/ComplexTypes/FormatObject.h")
    out = ["#pragma once", "// Generated from accessors.table by generate_accessors.py: do not edit.", "",
           "#include <cstdint>", "#include <list>", "#include <memory>", "",
           f'#include "{base_include}"',
           '#include "shared/MS/ONE/ComplexTypes/ChildNodeInterfaces.h"',
           '#include "shared/MS/ONE/ComplexTypes/ValueTypes.h"',
           '#include "shared/utils/DateTime.h"', '#include "shared/utils/String.h"',
           '#include "shared/utils/UUID.h"', "",
           "namespace Korvanth::MSONESTORE {", "class PrtFourBytesOfLengthFollowedByData;",
           "class PrtArrayOfPropertyValues;", "}  // namespace Korvanth::MSONESTORE", "",
           "namespace Korvanth::MSONE {", ""]
    for t in forward_types(k):
        out.append(f"class {t};")
    bases = [f"public {k.base}"] + [f"public {i}" for i in k.ifaces]
    out += ["", f"class {k.cls} : {', '.join(bases)} {{", "public:",
            f"    static constexpr uint32_t kJCID = 0x{k.jcid:08X}u;",
            f"    {k.cls}();", f"    ~{k.cls}() override;", ""]
    if k.ifaces:
        out.append("    FormatObject* AsFormatObject() override { return this; }")
    init_sig = "void InitProperties(const PropertyList* properties) override;"
    out += [f"    {init_sig}",
            "    void ReadObjectSpaceObject(std::shared_ptr<MSONESTORE::ObjectSpaceObject> oso) override;",
            "    void GetProperties(PropertyList& list) override;",
            "    int PropertyBit(uint32_t propertyId) const override;"]
    if "initproperty" in k.flags:
        out.append("    void InitProperty(const MSONESTORE::PropertyID& property) override;")
    out.append(f"    virtual void CopyData({k.cls}* source);")
    for h in k.hooks:
        body = ";" if h in k.customhooks else " {}"
        out.append(f"    virtual void {h}(){body}")
    out.append("")
    overrides = BASE_VIRTUALS.get(k.base, set())
    unmark = "unmark" in k.flags
    for r in k.rows:
        bit = r.mask()
        m = f"m_{r.name}"
        t = r.ctype()
        if "idsetter" in r.flags or "idsetterboth" in r.flags:
            bits = "_setFieldMask" if "idsetterboth" in r.flags else "_setNotEmptyMask"
            ov = " override" if "SetElementChildNodesIDs" in overrides else ""
            out += [f"    void Set{r.name}(std::list<UUIDex>& ids){ov} {{",
                    f"        if (&ids == &{m}) return;", f"        {m} = ids;",
                    f"        {bits}({bit});", "    }"]
            continue
        if not r.accessor:
            continue
        if "markonly" in r.flags:
            out.append(f"    void Mark{r.name}() {{ _setFieldMask({bit}); }}")
            continue
        virt = "virtual " if "virtual" in r.flags else ""
        set_ov = " override" if f"Set{r.name}" in overrides else ""
        mark_ov = " override" if f"Mark{r.name}" in overrides else ""
        base_held = "base" in r.flags
        if "custom" in r.flags:
            out.append(f"    {t} Get{r.name}() const;")
            out.append(f"    void Set{r.name}({t} value);")
        elif r.is_list():
            if not (base_held and r.name in BASE_GETTERS):
                out.append(f"    {t}* Get{r.name}() const {{ return const_cast<{t}*>(&{m}); }}")
            out += [f"    {virt}void Set{r.name}({t}* value){set_ov} {{",
                    f"        _setNotEmptyMask({bit});", f"        if (value == &{m}) return;",
                    f"        if (value != nullptr)", f"            {m} = *value;", "        else",
                    f"            {m}.clear();", f"        _setChangedMask({bit});", "    }"]
        else:
            if not (base_held and r.name in BASE_GETTERS):
                if r.kind == "inkpoints":
                    out.append(f"    {t}* Get{r.name}() const {{ return const_cast<{t}*>(&{m}); }}")
                elif "virtual" in r.flags:
                    out.append(f"    virtual {t} Get{r.name}() const;")
                else:
                    out.append(f"    {t} Get{r.name}() const {{ return {m}; }}")
            if "virtual" in r.flags:
                out.append(f"    virtual void Set{r.name}({t} value);")
            else:
                out.append(f"    {virt}void Set{r.name}({t} value){set_ov} {{")
                if "nonneg" in r.flags:
                    out.append("        if (value < 0.0f) return;")
                out += [f"        _setNotEmptyMask({bit});", f"        if ({m} != value) {{",
                        f"            {m} = value;", f"            _setChangedMask({bit});"]
                if r.kind in KEPT_KINDS:
                    out.append(f"            {m}Stored.reset();")
                out += ["        }", "    }"]
        out.append(f"    void Mark{r.name}(){mark_ov} {{ _setFieldMask({bit}); }}")
        if unmark:
            out.append(f"    void Unmark{r.name}() {{ _unsetFieldMask({bit}); }}")
        if "isset" in r.flags:
            out.append(f"    bool Is{r.name}Set() const {{ return _notEmpty({bit}); }}")
    if "members" in k.flags:
        out += ["", f'#include "shared/MS/ONE/Generated/Custom/{k.name}.members.h"']
    out += ["", "protected:", "    // Dispatches one property; false when the class does not know it.",
            "    bool ReadKnownProperty(const MSONESTORE::PropertyID& p);", ""]
    for r in k.rows:
        if "base" in r.flags:
            continue
        init = ""
        if r.kind in ("bool",):
            init = " = false"
        elif r.kind in ("u8", "u16", "u32") or r.kind.startswith("ptr:"):
            init = "{}"
        elif r.kind == "float":
            init = " = 0.0f"
        elif r.kind == "mem:bool":
            init = " = false"
        out.append(f"    {r.ctype()} m_{r.name}{init};")
        if r.kind == "firstid":
            out.append(f"    // The stored list when it did not hold exactly one identifier; written")
            out.append(f"    // back unchanged until the value is set.")
            out.append(f"    PropertyPtr m_{r.name}Stored;")
        elif r.kind in TEXT_KINDS:
            out.append(f"    // The stored property when its bytes are not text this class would")
            out.append(f"    // write the same way; written back unchanged until the value is set.")
            out.append(f"    PropertyPtr m_{r.name}Stored;")
    out += ["};", "", "}  // namespace Korvanth::MSONE", ""]
    return "\n".join(out)


def store_code(k, r, expr):
    """Code that stores a read value `expr` with the row's reading rule."""
    m = f"m_{r.name}"
    bit = r.mask()
    lines = []
    if r.kind in CONVERTER:
        lines.append(f"PropertyConverter(p).GetAs{CONVERTER[r.kind]}({m});")
        lines.append(f"_setFieldMask({bit});")
        return lines
    if r.kind == "array":
        lines.append(f"PropertyConverter(p).GetAsPrtArrayOfPropertyValues({m});")
        if "ne" in r.flags:
            lines.append(f"_setNotEmptyMask({bit});")
        return lines
    if r.kind == "idlist":
        lines.append("const auto* ids = p.GetAsExtendedGuidsList();")
        if "ifdata" in r.flags:
            lines.append("if (ids == nullptr) return true;")
        if "listvalue" in r.flags:
            lines.append("std::list<UUIDex> value = ids ? std::list<UUIDex>(ids->begin(), ids->end()) : std::list<UUIDex>();")
            lines.append(f"Set{r.name}(&value);")
            return lines
        lines.append(f"if (ids == nullptr) {m}.clear(); else {m}.assign(ids->begin(), ids->end());")
        if "ne" in r.flags:
            lines.append(f"_setNotEmptyMask({bit});")
        return lines
    if "ifdata" in r.flags:
        lines.append("if (!p.HasValue()) return true;")
    if r.kind == "firstid":
        lines.append("const auto* ids = p.GetAsExtendedGuidsList();")
        lines.append(f"m_{r.name}Stored = (ids != nullptr && ids->size() == 1) ? nullptr : {KEEP};")
    if r.kind in TEXT_KINDS:
        lines.append(f"const String text = {expr};")
        lines.append(f"m_{r.name}Stored = text_written_alike(p, text, {'true' if r.kind == 'ustr' else 'false'}) ? nullptr : {KEEP};")
        expr = "text"
    if "nonneg" in r.flags:
        lines.append(f"const auto value = {expr};")
        lines.append("if (value < 0.0f) return true;  // dropped, not kept")
        expr = "value"
    if "ne" in r.flags:
        lines.append(f"{m} = {expr};")
        lines.append(f"_setNotEmptyMask({bit});")
    elif "none" in r.flags:
        lines.append(f"{m} = {expr};")
    elif r.accessor and "custom" not in r.flags and "markonly" not in r.flags:
        if r.kind in KEPT_KINDS:
            lines.append("{")
            lines.append(f"    auto stored = m_{r.name}Stored;")
            lines.append(f"    Set{r.name}({expr});")
            lines.append(f"    m_{r.name}Stored = stored;")
            lines.append("}")
        else:
            lines.append(f"Set{r.name}({expr});")
    else:
        lines.append(f"{{ auto value = {expr}; _setNotEmptyMask({bit});")
        lines.append(f"  if ({m} != value) {{ {m} = value; _setChangedMask({bit}); }} }}")
    return lines


def value_expr(r):
    if "base" in r.flags and r.name in BASE_GETTERS and r.kind not in ("idlist", "bytes") \
            and not r.kind.startswith("list:"):
        return f"Get{r.name}()"
    if "virtual" in r.flags:
        return f"m_{r.name}"
    return f"m_{r.name}"


def write_code(r):
    m = value_expr(r)
    bit = r.mask()
    pid = f"0x{r.id:08X}u"
    lines = [f"if (_notEmpty({bit})) {{"]
    if r.kind in KEPT_KINDS:
        lines.append(f"    if (m_{r.name}Stored && _changed({bit})) m_{r.name}Stored.reset();")
        lines.append(f"    if (m_{r.name}Stored) {{")
        lines.append(f"        list.push_back(*m_{r.name}Stored);")
        lines.append("    } else {")
        lines.append(f"        MSONESTORE::PropertyID p({pid});")
        lines.append(f"        p.{WRITE[r.kind]}({m});")
        lines.append("        list.push_back(std::move(p));")
        lines.append("    }")
        lines.append("}")
        return lines
    if r.kind in ("bytes", "array"):
        lines.append(f"    if ({m}) {{")
        ind = "        "
    else:
        ind = "    "
    lines.append(f"{ind}MSONESTORE::PropertyID p({pid});")
    if r.kind in CONVERTER:
        lines.append(f"{ind}PropertyConverter(p).SetAs{CONVERTER[r.kind]}({m});")
    elif r.kind == "array":
        lines.append(f"{ind}PropertyConverter(p).SetAsPrtArrayOfPropertyValues({m});")
    elif r.kind == "idlist":
        lines.append(f"{ind}p.SetAsExtendedGuidsList(&{m});")
    elif r.kind == "bytes":
        lines.append(f"{ind}p.SetAsDataContainer({m}.get());")
    else:
        lines.append(f"{ind}p.{WRITE[r.kind]}({m});")
    lines.append(f"{ind}list.push_back(std::move(p));")
    if r.kind in ("bytes", "array"):
        lines.append("    }")
    lines.append("}")
    return lines


def copy_code(k, r):
    m = f"m_{r.name}"
    if r.accessor and "markonly" not in r.flags and "idsetter" not in r.flags \
            and "idsetterboth" not in r.flags:
        if r.is_list():
            return [f"Set{r.name}(source->Get{r.name}());"]
        if r.kind == "inkpoints":
            return [f"Set{r.name}(*source->Get{r.name}());"]
        if r.kind in KEPT_KINDS:
            return [f"Set{r.name}(source->Get{r.name}());", f"{m}Stored = source->{m}Stored;"]
        return [f"Set{r.name}(source->Get{r.name}());"]
    if r.kind in ("idlist", "guids"):
        return [f"if (source != this) {m} = source->{m};"]
    if r.kind in KEPT_KINDS:
        return [f"{m} = source->{m};", f"{m}Stored = source->{m}Stored;"]
    return [f"{m} = source->{m};"]


def source(k):
    c = k.cls
    base = k.base
    out = ["// Generated from accessors.table by generate_accessors.py: do not edit.", "",
           f'#include "shared/MS/ONE/Generated/{c}.h"', "",
           '#include "shared/MS/ONE/FundamentalConcepts/PropertyConverter.h"',
           '#include "shared/MS/ONE/Generated/AccessorSupport.h"',
           '#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"',
           '#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"',
           '#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"', "",
           "namespace Korvanth::MSONE {", "",
           f"{c}::{c}() {{ jcid.SetValue(kJCID); }}", "", f"{c}::~{c}() = default;", ""]
    fileonly = "fileonly" in k.flags
    # ReadKnownProperty
    out.append(f"bool {c}::ReadKnownProperty(const MSONESTORE::PropertyID& p) {{")
    out.append("    switch (p.GetValue()) {")
    if not fileonly:
        for r in k.rows:
            if r.id is None:
                continue
            ids = [r.id] + ([r.alt] if r.alt else [])
            for i in ids:
                out.append(f"        case 0x{i:08X}u:")
            out.append("        {")
            expr = READ.get(r.kind, "")
            for line in store_code(k, r, expr):
                out.append("            " + line)
            out.append("            return true;")
            out.append("        }")
    out += ["        default:", "            return false;", "    }", "}", ""]
    # InitProperties / InitProperty
    out.append(f"void {c}::InitProperties(const PropertyList* properties) {{")
    out.append("    if (properties != nullptr) {")
    out.append("        for (const auto& p : *properties) {")
    if "initproperty" in k.flags:
        out.append("            InitProperty(p);")
    else:
        out.append("            if (!ReadKnownProperty(p)) otherProperties.push_back(p);")
    out += ["        }", "    }"]
    for h in k.inithooks:
        out.append(f"    {h}();")
    out += ["}", ""]
    if "initproperty" in k.flags:
        out += [f"void {c}::InitProperty(const MSONESTORE::PropertyID& property) {{",
                "    if (!ReadKnownProperty(property)) otherProperties.push_back(property);",
                "}", ""]
    # ReadObjectSpaceObject
    out += [f"void {c}::ReadObjectSpaceObject(std::shared_ptr<MSONESTORE::ObjectSpaceObject> oso) {{",
            f"    {base}::ReadObjectSpaceObject(oso);",
            "    MSONESTORE::ObjectSpaceObjectFetcher loaded(*oso);"]
    if fileonly:
        out.append("    // The values live in the additional properties; anything stored is kept.")
        out.append("    otherProperties = oso->GetProperties();")
    else:
        out.append("    InitProperties(&oso->GetProperties());")
        for h in k.readhooks:
            out.append(f"    {h}();")
    out += ["    AcceptChanges();", "}", ""]
    # GetProperties
    out += [f"void {c}::GetProperties(PropertyList& list) {{", f"    {base}::GetProperties(list);"]
    if "prewrite" in k.flags:
        out.append("    PrepareWrite();")
    if not fileonly:
        for r in k.rows:
            if r.id is None:
                continue
            for line in write_code(r):
                out.append("    " + line)
    out += ["}", ""]
    # PropertyBit
    out += [f"int {c}::PropertyBit(uint32_t propertyId) const {{", "    switch (propertyId & 0x7FFFFFFFu) {"]
    for r in k.rows:
        if r.id is None:
            continue
        for i in [r.id] + ([r.alt] if r.alt else []):
            out.append(f"        case 0x{i:08X}u:")
        out.append(f"            return {r.bit};")
    out += ["        default:", "            return -1;", "    }", "}", ""]
    # CopyData
    out += [f"void {c}::CopyData({c}* source) {{", "    if (source == nullptr) return;"]
    for r in k.rows:
        if "nonneg" in r.flags:
            out.append(f"    if (!(source->m_{r.name} < 0.0f)) Set{r.name}(source->Get{r.name}());")
            continue
        for line in copy_code(k, r):
            out.append("    " + line)
    out += ["    notEmptyMask = source->notEmptyMask;", "    changedMask = source->changedMask;", "}", ""]
    # virtual accessors
    for r in k.rows:
        if "virtual" in r.flags:
            bit = r.mask()
            out += [f"{r.ctype()} {c}::Get{r.name}() const {{ return m_{r.name}; }}", "",
                    f"void {c}::Set{r.name}({r.ctype()} value) {{", f"    _setNotEmptyMask({bit});",
                    f"    if (m_{r.name} != value) {{", f"        m_{r.name} = value;",
                    f"        _setChangedMask({bit});"]
            if r.kind in KEPT_KINDS:
                out.append(f"        m_{r.name}Stored.reset();")
            out += ["    }", "}", ""]
    out += ["}  // namespace Korvanth::MSONE", ""]
    return "\n".join(out)


SAMPLES = {"bool": "true", "u8": "uint8_t{0xA5}", "u16": "uint16_t{0xBEEF}", "u32": "uint32_t{0xC0FFEE01u}",
           "float": "12.5f", "ustr": 'String(L"Wert \\u00e9")', "astr": 'String(L"ascii")',
           "guid": 'UUID::Parse("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}")',
           "time32": "DateTime::FromTime32(0xF0000000u)",
           "filetime": "DateTime::FromFileTime(0x0400000000000000ull)"}


SAMPLES2 = {"u8": "uint8_t{0x5A}", "u16": "uint16_t{0x1234}", "u32": "uint32_t{7u}", "float": "-3.25f",
            "ustr": 'String(L"zweiter")', "astr": 'String(L"second")',
            "guid": 'UUID::Parse("{11111111-2222-3333-4444-555555555555}")',
            "time32": "DateTime::FromTime32(12345u)", "filetime": "DateTime::FromFileTime(0x01D0000000000000ull)"}


def catalogue(classes):
    out = ["// Generated from accessors.table by generate_accessors.py: do not edit.", "",
           '#include "shared/MS/ONE/Generated/AccessorCatalogue.h"', ""]
    for k in classes:
        out.append(f'#include "shared/MS/ONE/Generated/{k.cls}.h"')
    out += ["", "namespace Korvanth::MSONE {", "",
            "const std::vector<AccessorClass>& AccessorCatalogue() {",
            "    static const std::vector<AccessorClass> classes{"]
    for k in classes:
        out.append(f'        {{"{k.cls}", 0x{k.jcid:08X}u, []() -> std::unique_ptr<FormatObject> {{ return std::make_unique<{k.cls}>(); }},')
        out.append("         {")
        for r in k.rows:
            rid = f"0x{r.id:08X}u" if r.id else "0u"
            alt = f"0x{r.alt:08X}u" if r.alt else "0u"
            flags = " ".join(sorted(r.flags))
            probe = "nullptr"
            if r.accessor and r.kind in SAMPLES and not ({"custom", "markonly"} & r.flags):
                if r.kind == "bool":
                    pick = f"!x.Get{r.name}()"
                else:
                    pick = f"x.Get{r.name}() == {SAMPLES[r.kind]} ? {SAMPLES2[r.kind]} : {SAMPLES[r.kind]}"
                probe = (f"[](FormatObject& o) {{ auto& x = static_cast<{k.cls}&>(o); "
                         f"const auto value = {pick}; x.Set{r.name}(value); "
                         f"return x.Get{r.name}() == value && x._changed(uint64_t{{1}} << {r.bit}); }}")
            out.append(f'             {{"{r.name}", {r.bit}, {rid}, {alt}, "{r.kind}", "{flags}", {probe}}},')
        out.append("         }},")
    out += ["    };", "    return classes;", "}", "", "}  // namespace Korvanth::MSONE", ""]
    return "\n".join(out)


CATALOGUE_H = """#pragma once
// Generated from accessors.table by generate_accessors.py: do not edit.
// Every accessor class with its rows, as the table gives them, for checks
// that walk the whole table.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"

namespace Korvanth::MSONE {

struct AccessorRow {
    const char* property;
    int bit;
    uint32_t id;     // 0 for a member without file form
    uint32_t altId;  // a second identifier read into the member, or 0
    const char* kind;
    const char* flags;
    // Sets a sample value through the setter and answers whether the getter
    // gives it back; null where the row has no plain accessors.
    bool (*probe)(FormatObject&);
};

struct AccessorClass {
    const char* name;
    uint32_t jcid;
    std::unique_ptr<FormatObject> (*create)();
    std::vector<AccessorRow> rows;
};

const std::vector<AccessorClass>& AccessorCatalogue();

}  // namespace Korvanth::MSONE
"""


def aggregate(classes):
    out = ["#pragma once", "// Generated from accessors.table by generate_accessors.py: do not edit.", ""]
    for k in classes:
        out.append(f'#include "shared/MS/ONE/Generated/{k.cls}.h"')
    out.append("")
    return "\n".join(out)


def outputs(classes):
    names = ["GeneratedAccessors.h", "AccessorCatalogue.h", "AccessorCatalogue.cpp"]
    for k in classes:
        names += [f"{k.cls}.h", f"{k.cls}.cpp"]
    return names


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as fh:
            if fh.read() == text:
                return
    with open(path, "w", encoding="utf-8") as fh:
        fh.write(text)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    classes = parse(sys.argv[1])
    if sys.argv[2] == "--list":
        print(";".join(outputs(classes)))
        return
    outdir = sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    for k in classes:
        write_if_changed(os.path.join(outdir, f"{k.cls}.h"), header(k))
        write_if_changed(os.path.join(outdir, f"{k.cls}.cpp"), source(k))
    write_if_changed(os.path.join(outdir, "GeneratedAccessors.h"), aggregate(classes))
    write_if_changed(os.path.join(outdir, "AccessorCatalogue.h"), CATALOGUE_H)
    write_if_changed(os.path.join(outdir, "AccessorCatalogue.cpp"), catalogue(classes))
    # Touch every output so the build sees it as newer than the table.
    for name in outputs(classes):
        os.utime(os.path.join(outdir, name))


if __name__ == "__main__":
    main()
