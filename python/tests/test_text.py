"""Text fields of the records: str in and out, code page 932 in memory, and
the exceptions for what a field cannot take."""

from __future__ import annotations

import ctypes

import pytest

import kolvarin
from kolvarin.records import CAParam, Environ, GeoParam, Loc, Pnt, SearchZipItem, StartGeoPnt

# Japanese text whose second bytes include 0x5C, the backslash of ASCII:
# ソ 0x83 0x5C, 表 0x95 0x5C, 能 0x94 0x5C.
AWKWARD = "ソ表能\\円"


@pytest.mark.parametrize("text", ["", "Depot-1", "東京駅", AWKWARD, "ｶﾀｶﾅ ①②", "a" * 126])
def test_text_reads_back_as_written_and_is_cp932_in_memory(text):
    loc = Loc(Tag=text)
    assert loc.Tag == text
    encoded = text.encode("cp932")
    assert loc.raw("Tag") == encoded + b"\0" * (128 - len(encoded))


def test_a_shorter_text_clears_what_the_longer_one_left():
    loc = Loc(Lon="139.70361234")
    loc.Lon = "1"
    assert loc.raw("Lon") == b"1" + b"\0" * 31


@pytest.mark.parametrize(
    "record, field, limit",
    [
        (Loc, "Tag", 126),         # the library keeps 126 bytes of every Tag
        (Loc, "Lon", 31),
        (Environ, "WSURL", 255),
        (Environ, "UserID", 63),
        (GeoParam, "SearchEnumString", 255),
        (SearchZipItem, "SearchZip", 15),
        (StartGeoPnt, "AddrCode", 23),
    ],
)
def test_a_field_takes_its_limit_and_refuses_one_byte_more(record, field, limit):
    item = record()
    setattr(item, field, "x" * limit)
    assert getattr(item, field) == "x" * limit
    with pytest.raises(kolvarin.TextTooLongError) as raised:
        setattr(item, field, "y" * (limit + 1))
    assert (raised.value.size, raised.value.limit) == (limit + 1, limit)
    assert raised.value.field == f"{record.__name__}.{field}"
    assert getattr(item, field) == "x" * limit  # the refused text changed nothing


@pytest.mark.parametrize(
    "text, fits",
    [
        ("あ" * 63, True),         # 126 bytes
        ("あ" * 63 + "a", False),  # 127
        ("ｱ" * 126, True),         # half-width katakana: one byte each
        ("ｱ" * 127, False),
    ],
)
def test_the_limit_counts_bytes_of_code_page_932_not_characters(text, fits):
    loc = Loc()
    if fits:
        loc.Tag = text
        assert loc.Tag == text
    else:
        with pytest.raises(kolvarin.TextTooLongError):
            loc.Tag = text


@pytest.mark.parametrize(
    "text, position",
    [("Café", 3), ("route 😀", 6), ("東京—大阪", 2), ("ß", 0)],
)
def test_a_character_code_page_932_cannot_carry_is_named(text, position):
    loc = Loc(Tag="kept")
    with pytest.raises(kolvarin.UnencodableTextError) as raised:
        loc.Tag = text
    error = raised.value
    assert isinstance(error, ValueError) and isinstance(error, kolvarin.TextError)
    assert (error.position, error.character, error.field) == (position, text[position], "Loc.Tag")
    assert f"U+{ord(text[position]):04X}" in str(error)
    assert loc.Tag == "kept"


def test_a_nul_character_is_refused_rather_than_cutting_the_text():
    with pytest.raises(kolvarin.TextError):
        Loc(Tag="before\0after")


@pytest.mark.parametrize("value", [None, 12, 1.5])
def test_a_text_field_takes_only_text(value):
    with pytest.raises(TypeError):
        Loc(Tag=value)


def test_bytes_are_taken_as_code_page_932_with_the_same_checks():
    loc = Loc(Tag="東京".encode("cp932"))
    assert loc.Tag == "東京"
    with pytest.raises(kolvarin.TextTooLongError):
        loc.Lon = b"9" * 32


def test_bytes_that_are_not_code_page_932_read_as_replacement_characters():
    pnt = Pnt()
    ctypes.memmove(ctypes.addressof(pnt), b"A\x81 B\x85@", 6)  # lead bytes without a trail
    assert pnt.Lon == "A\ufffd B\ufffd@"
    assert pnt.raw("Lon")[:6] == b"A\x81 B\x85@"


def test_a_field_filled_to_its_width_reads_whole_without_running_into_the_next():
    pnt = Pnt(Lat="35.6")
    ctypes.memmove(ctypes.addressof(pnt), b"9" * 32, 32)  # Lon has no NUL
    assert pnt.Lon == "9" * 32
    assert pnt.Lat == "35.6"


def test_text_of_a_nested_record_is_written_into_the_outer_record():
    param = CAParam()
    param.StartGeoPnt.SearchString = "東京都新宿区"
    offset = CAParam.StartGeoPnt.offset + StartGeoPnt.SearchString.offset
    data = "東京都新宿区".encode("cp932")
    assert ctypes.string_at(ctypes.addressof(param) + offset, len(data) + 1) == data + b"\0"
    assert param.to_dict()["StartGeoPnt"]["SearchString"] == "東京都新宿区"


def test_to_dict_and_equality_leave_out_the_reserved_areas():
    a, b = Loc(Tag="x", Dist=5), Loc(Tag="x", Dist=5)
    ctypes.memmove(ctypes.addressof(b) + Loc.Reserved.offset, b"\xff" * 4, 4)
    assert "Reserved" not in a.to_dict()
    assert a == b
    assert a != Loc(Tag="x", Dist=6)
    assert "Tag='x'" in repr(a)


# -- through the library ----------------------------------------------------


def test_text_crosses_the_library_unchanged(lib):
    sent = [Loc(Node="N1", Lon="139.7036", Lat="35.6938", Tag="あ" * 63),
            Loc(Lon="1", Lat="2", Tag=AWKWARD)]
    with lib.lock:
        assert lib.cdll.NVX_RVWS_SetLocs((Loc * 2)(*sent), 2) == 1
        back = (Loc * 2)()
        assert lib.cdll.NVX_RVWS_GetLocs(back) == 1
        lib.cdll.NVX_RVWS_ClearLocs()
    assert [loc.to_dict() for loc in back] == [loc.to_dict() for loc in sent]


def test_an_identity_of_full_width_crosses_the_library_unchanged(lib):
    sent = Environ(UserID="利用者" + "u" * 57, UUID="x" * 63, WSURL="http://127.0.0.1/" + "p" * 238,
                   Host="127.0.0.1", Port=8080)
    kept = Environ()
    with lib.lock:
        assert lib.cdll.NVX_RVWS_GetGeoEnviron(kept) == 1
        try:
            assert lib.cdll.NVX_RVWS_SetGeoEnviron(sent) == 1
            back = Environ()
            assert lib.cdll.NVX_RVWS_GetGeoEnviron(back) == 1
        finally:
            lib.cdll.NVX_RVWS_SetGeoEnviron(kept)
    assert back.to_dict() == sent.to_dict()
