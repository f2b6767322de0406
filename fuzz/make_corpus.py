#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Each seed is a small input of the shape the target reads: an answer of each
operation of its family (accepted, refused, and edge shapes such as texts
longer than their fields, Japanese text cut inside a field, missing or
repeated elements), a location file, a settings file, or a text to convert.

Run it again after changing it; it rewrites every seed it knows and leaves
other files alone:  python3 fuzz/make_corpus.py
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
NS = "http://ws.kolvarin.example/"

# Japanese texts (every character is in code page 932).
TOKYO = "東京都千代田区丸の内一丁目"
OSAKA = "大阪府大阪市北区梅田三丁目"
KANA = "トウキョウトチヨダクマルノウチ"
HALF_KANA = "ﾄｳｷｮｳﾄ"


def el(name, inner=""):
    return "<%s>%s</%s>" % (name, inner, name)


def inner(children):
    return "".join(el(k, v) for k, v in children)


def record(name, children):
    return el(name, inner(children))


def envelope(inner):
    return ('<?xml version="1.0" encoding="utf-8"?>'
            '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema"><soap:Body>'
            + inner + "</soap:Body></soap:Envelope>")


def answer(operation, service, result, records=""):
    return envelope('<%sResponse xmlns="%s%s">%s%s</%sResponse>' %
                    (operation, NS, service, el(operation + "Result", result), records,
                     operation))


# ---------------------------------------------------------------------------
# Distance records.

def loc(i, node=None, tag=None):
    base = 1000 * i
    return record("Loc", [
        ("Node", node or "N%d" % i), ("Lon", "139.%d" % (700 + i)), ("Lat", "35.%d" % (600 + i)),
        ("Time", str(base + 1)), ("DSec", str(base + 2)), ("Dist", str(base + 3)),
        ("HighwayTime", str(base + 4)), ("HighwayDSec", str(base + 5)),
        ("HighwayDist", str(base + 6)), ("Toll_SS", str(-(base + 7))), ("Toll_S", str(base + 8)),
        ("Toll_M", str(base + 9)), ("Toll_L", str(base + 10)), ("Toll_LL", str(base + 11)),
        ("Tag", tag if tag is not None else "tag-%d" % i)])


def locs(*items):
    return el("Locs", "".join(items))


def pnt(i):
    return record("Pnt", [("Lon", "139.5%d" % i), ("Lat", "35.5%d" % i)])


def pnts(n):
    return el("Pnts", "".join(pnt(i) for i in range(n)))


def rn(i, name=None):
    base = 1000 * i
    return record("Rn", [
        ("LocFlag", str(i % 2)), ("LinkFlag", str(base + 1)), ("NLCode", "NL%d" % i),
        ("Name", name or "Crossing %d" % i), ("Time", str(base + 2)), ("DSec", str(base + 3)),
        ("Dist", str(base + 4)), ("ICType", str(-(base + 5))), ("Toll_SS", str(base + 6)),
        ("Toll_S", str(base + 7)), ("Toll_M", str(base + 8)), ("Toll_L", str(base + 9)),
        ("Toll_LL", str(base + 10)), ("Lon", "139.7%d" % i), ("Lat", "35.7%d" % i)])


def trd(i, road=None):
    base = 1000 * i
    return record("Trd", [
        ("InRdName", road or "InRoad%d" % i), ("InICName", "InIC%d" % i),
        ("OutRdName", "OutRoad%d" % i), ("OutICName", "OutIC%d" % i),
        ("Toll_SS", str(base + 1)), ("Toll_S", str(base + 2)), ("Toll_M", str(-(base + 3))),
        ("Toll_L", str(base + 4)), ("Toll_LL", str(base + 5)), ("Dist", str(base + 6))])


def nwinfo(folder="NW2024", note="Road network 2024"):
    return record("NWInfo", [
        ("Folder", folder), ("Note", note), ("IsDetailExist", "true"), ("IsTollExist", "false"),
        ("NWID", "{11111111-2222-3333-4444-555555555555}"),
        ("NWID_WithoutSpeed", "{66666666-7777-8888-9999-000000000000}")])


def environ(url_element="WSURL", host="calc.example.invalid"):
    return record("Environ", [
        ("UserID", "user7"), ("UUID", "uuid-7"), ("HWUID", "hw-7"),
        (url_element, "https://%s/RVWS/Service.asmx" % host), ("Host", host), ("Port", "443")])


def param():
    return record("Param", [
        ("Datum", "1"), ("CoordinateFormat", "2"), ("CalcKind", "3"), ("NotUseHiway", "0"),
        ("LocsOutput", "1"), ("PntsOutput", "1"), ("RnsOutput", "1"), ("TrdsOutput", "1"),
        ("CalcRoute_HighwayOutput", "1"), ("CalcRoute_TollOutput", "1"),
        ("CalcRoute_RouteKind", "0"), ("CalcArea_StartNode", "S1"),
        ("CalcArea_StartLon", "139.76"), ("CalcArea_StartLat", "35.68"),
        ("CalcArea_AreaKind", "1"), ("CalcArea_Range", "600"), ("CalcArea_PolygonLevel", "2"),
        ("CalcArea_AreaDirection", "0")])


def geo_loc(i, address="Address"):
    base = 1000 * i
    return record("GeoLoc", [
        ("SearchString", "search %d" % i), ("GeoLevel", str(i + 2)), ("AddrCode", "13101"),
        ("Address", address), ("RestAddress", "Rest %d" % i), ("ZipCode", "100-0005"),
        ("Node", "G%d" % i), ("Lon", "139.3%d" % i), ("Lat", "35.3%d" % i),
        ("Time", str(base + 1)), ("DSec", str(base + 2)), ("Dist", str(base + 3)),
        ("HighwayTime", str(base + 4)), ("HighwayDSec", str(base + 5)),
        ("HighwayDist", str(base + 6)), ("Toll_SS", str(base + 7)), ("Toll_S", str(base + 8)),
        ("Toll_M", str(base + 9)), ("Toll_L", str(base + 10)), ("Toll_LL", str(base + 11)),
        ("Tag", "geo-tag-%d" % i)])


START_GEO_PNT = ("<SearchString>s</SearchString><GeoLevel>1</GeoLevel><AddrCode>c</AddrCode>"
                 "<Address>a</Address><RestAddress>r</RestAddress><ZipCode>z</ZipCode>"
                 "<Lon>1</Lon><Lat>2</Lat><NodeCode>n</NodeCode>")


def ca2_echo(detail="3"):
    return record("CA2Param", [
        ("Datum", "91"), ("CoordinateFormat", "92"), ("CalcKind", "93"), ("NotUseHiway", "94"),
        ("PolygonKind", "95"), ("StartGeoPnt", START_GEO_PNT), ("AreaKind", "96"),
        ("AreaRange", "97"), ("PolygonLevel", "98"), ("DonutPolygonLevel", "99"),
        ("AreaDirection", "100"), ("PolygonDetail", detail)])


def ca3_echo(detail="4"):
    return record("CA3Param", [
        ("Datum", "81"), ("CoordinateFormat", "82"), ("CalcKind", "83"), ("Transport", "84"),
        ("PolygonKind", "85"), ("StartPnt", "<Lon>1</Lon><Lat>2</Lat><Node>n</Node>"),
        ("AreaKind", "86"), ("AreaRange", "87"), ("PolygonLevel", "88"),
        ("DonutPolygonLevel", "89"), ("AreaDirection", "90"), ("PolygonDetail", detail)])


def dist_calc(result, inner):
    return answer("InvokeService", "RVWS", result, el("DistCalc", inner))


def geo_command(result, inner):
    return answer("InvokeService", "KPWS", result, el("KPWSGeoCommand", inner))


def geo_item(i, address="Chiyoda"):
    return record("GeoItem", [
        ("SearchString", "item %d" % i), ("ResultLevel", str(i)), ("UpperLevel", "1"),
        ("LowerLevel", "7"), ("ResultCode", "13101%03d" % i), ("ResultAddress", address),
        ("ResultRestAddress", "1-1"), ("ResultKana", KANA), ("ResultKataKana", HALF_KANA),
        ("ResultZip", "100-0005"), ("Lon", "139.76%d" % i), ("Lat", "35.68%d" % i),
        ("Tag", "item-tag-%d" % i)])


def geo_info(folder="GEO2024"):
    return record("GeoInfo", [("Folder", folder), ("Note", "Address data 2024"),
                              ("GeoID", "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}")])


LONG_ASCII = "x" * 300
# One ASCII byte, then double-byte characters: every even cut falls inside one.
ODD_JAPANESE = "A" + TOKYO * 12
MARKUP = "a &amp; b &lt;c&gt; &#x41; <![CDATA[<raw>]]>"

COMMAND = {
    "invoke-route.xml": dist_calc("true", el("ResultMessage", "OK") + environ("WSUrl") + param()
                                  + locs(loc(1), loc(2)) + pnts(3) + el("Rns", rn(1) + rn(2))
                                  + el("Trds", trd(1)) + nwinfo()),
    "invoke-refused.xml": dist_calc("false", el("ResultMessage", "計算できませんでした")),
    "invoke-more-locations.xml": dist_calc("true", el("ResultMessage", "")
                                           + locs(*[loc(i) for i in range(6)])),
    "invoke-long-texts.xml": dist_calc("true", el("ResultMessage", ODD_JAPANESE * 2)
                                       + locs(loc(1, node=LONG_ASCII, tag=ODD_JAPANESE))
                                       + el("Rns", rn(1, name=ODD_JAPANESE))
                                       + el("Trds", trd(1, road=MARKUP))
                                       + nwinfo(folder=ODD_JAPANESE * 3, note=LONG_ASCII)),
    "invoke-unreadable-loc.xml": dist_calc("true", el("ResultMessage", "m")
                                           + locs(loc(1), "<Loc><Node>N</Node></Loc>")),
    "invoke-two-networks.xml": dist_calc("true", nwinfo() + nwinfo("NW2")),
    "invoke-nested-points.xml": dist_calc(
        "true", el("Pnts", "<Pnt><a><Lon>1</Lon></a><Lat>2</Lat></Pnt><Pnt/><Pnt><Lat>3</Lat>"
                   "<Lon>4</Lon><Lon>5</Lon></Pnt>")),
    "geo-invoke.xml": geo_command("true", el("ResultMessage", "OK")
                                  + el("GeoItems", geo_item(1) + geo_item(2, TOKYO))
                                  + geo_info()),
    "geo-invoke-levels.xml": geo_command("true", el("ResultMessage", "levels") + el(
        "GeoItems", geo_item(70000) + geo_item(-40000, ODD_JAPANESE))),
    "geo-invoke-refused.xml": geo_command("false", el("ResultMessage", "見つかりません")),
    "geo-invoke-no-message.xml": geo_command("true", el("GeoItems", geo_item(1))),
    "geo-invoke-two-infos.xml": geo_command("true", el("ResultMessage", "")
                                            + geo_info() + geo_info(LONG_ASCII)),
    "not-xml.txt": "HTTP/1.1 500 Internal Server Error\r\n\r\n<html",
    "empty.xml": "",
}

# ---------------------------------------------------------------------------
# Calculations: one accepted answer of each, and the edges.


def calc(operation, result, records=""):
    return answer(operation, "RVWS", result, records)


def trd_list(destinations):
    return el("TrdList", "".join(el("TrdList", el("Trds", trd(i) + trd(i + 10)))
                                 for i in range(destinations)))


def everything(destinations=2):
    """Every record any calculation reads: a calculation must take only its own."""
    return (locs(*[loc(i) for i in range(destinations)])
            + el("GeoLocs", "".join(geo_loc(i) for i in range(destinations))) + pnts(2)
            + el("Rns", rn(1) + rn(2)) + el("Trds", trd(1)) + trd_list(destinations) + nwinfo()
            + ca2_echo() + ca3_echo())


AREA_POINTS = el("Pnts", "".join(record("Pnt", [("Lon", "139.%d" % i), ("Lat", "35.%d" % i)])
                                 for i in range(4)))

CALCULATION = {
    "route.xml": calc("CalcRoute", "0", locs(loc(1), loc(2), loc(3)) + pnts(4)
                      + el("Rns", rn(1) + rn(2)) + el("Trds", trd(1)) + nwinfo()),
    "opt-route.xml": calc("CalcOptRoute", "10", locs(loc(3), loc(1), loc(2)) + pnts(2)
                          + el("Rns", rn(1)) + el("Trds", "") + nwinfo()),
    "straight-line.xml": calc("CalcStraightLine", "0", locs(loc(1), loc(2)) + pnts(2)
                              + "<NWInfo><Folder>NW</Folder></NWInfo>"),
    "area.xml": calc("CalcArea", "0", AREA_POINTS + nwinfo()),
    "area2.xml": calc("CalcArea2", "0", ca2_echo() + AREA_POINTS + nwinfo()),
    "area3.xml": calc("CalcArea3", "0", ca3_echo("-2147483649") + AREA_POINTS),
    "one-way.xml": calc("CalcOneWay", "0", el("GeoLocs", geo_loc(1) + geo_loc(2, TOKYO))
                        + nwinfo()),
    "one-way2.xml": calc("CalcOneWay2", "0", el("GeoLocs", geo_loc(1)) + nwinfo()),
    "one-way3.xml": calc("CalcOneWay3", "0", locs(loc(1), loc(2), loc(3)) + nwinfo()),
    "one-way4.xml": calc("CalcOneWay4", "0", locs(loc(1), loc(2)) + trd_list(2) + nwinfo()),
    "route-refused.xml": calc("CalcRoute", "5"),
    "route-result-00.xml": calc("CalcRoute", "00", locs(loc(1))),
    "area-point-without-lat.xml": calc("CalcArea", "0",
                                       el("Pnts", "<Pnt><Lon>1</Lon></Pnt>")),
    "area2-echo-incomplete.xml": calc("CalcArea2", "0", "<CA2Param><PolygonDetail>9"
                                      "</PolygonDetail></CA2Param>" + AREA_POINTS),
    "one-way-more-destinations.xml": calc("CalcOneWay", "0", el(
        "GeoLocs", "".join(geo_loc(i, ODD_JAPANESE) for i in range(4)))),
    "one-way4-unreadable-section.xml": calc("CalcOneWay4", "0", locs(loc(1)) + el(
        "TrdList", el("TrdList", el("Trds", trd(1) + "<Trd><InRdName>x</InRdName></Trd>")))),
    "route-two-networks.xml": calc("CalcRoute", "0", locs(loc(1)) + nwinfo() + nwinfo()),
    "straight-line-everything.xml": calc("CalcStraightLine", "0", everything()),
    "area-everything.xml": calc("CalcArea", "0", everything()),
    "one-way3-everything.xml": calc("CalcOneWay3", "0", everything(3)),
    "one-way4-everything.xml": calc("CalcOneWay4", "0", everything(1)),
}

# ---------------------------------------------------------------------------
# Discovery, account information and service messages.


def admin(operation, result, records=""):
    return answer(operation, "RVADMIN", result, records)


def nwinfos(n):
    return el("NWInfos", "".join(nwinfo("NW%03d" % i, "Network %d" % i) for i in range(n)))


USER_INFORMATION = [
    ("MemberKind", "Gold"), ("ExpiryDate", "2030-12-31"), ("CalcInterval", "1"),
    ("CalcRouteMaxLocs", "100"), ("CalcOptRouteMaxLocs", "50"), ("CalcAreaMaxTime", "120"),
    ("CalcAreaMaxDist", "100000"), ("CalcAreaMaxLocs", "10"), ("GeoMaxAddressLevel", "7"),
    ("GeoInterval", "1"), ("GeoEnumInterval", "2"), ("GeoMaxLocs", "1000"),
    ("CalcCount", "12"), ("MaxCalcCount", "10000"), ("GeoCount", "34"),
    ("MaxGeoCount", "20000"), ("Expand_I32_1", "1"), ("Expand_I32_2", "2"),
    ("Expand_I32_3", "3"), ("Expand_I32_4", "4"), ("Expand_Str_1", TOKYO),
    ("Expand_Str_2", ODD_JAPANESE), ("Expand_Str_3", LONG_ASCII), ("Expand_Str_4", "")]

ADMIN = {
    "networks.xml": admin("GetUsableNWInfos", "true", nwinfos(2)),
    "networks-more-than-100.xml": admin("GetUsableNWInfos", "true", nwinfos(101)),
    "networks-none.xml": admin("GetUsableNWInfos", "true", el("NWInfos", "")),
    "networks-refused.xml": admin("GetUsableNWInfos", "false", nwinfos(1)),
    "networks-unreadable.xml": admin("GetUsableNWInfos", "true", el(
        "NWInfos", nwinfo() + "<NWInfo><Folder>x</Folder></NWInfo>")),
    "rv-server.xml": admin("GetUsableRVServer", "true", environ()),
    "rv-server-two.xml": admin("GetUsableRVServer", "true",
                               environ() + environ(host=ODD_JAPANESE)),
    "geo-server.xml": admin("GetUsableGeoServer", "true", environ(host="geo.example.invalid")),
    "geo-server-unreadable.xml": admin("GetUsableGeoServer", "true",
                                       "<Environ><UserID>u</UserID></Environ>"),
    "user-information.xml": admin("GetUserInformation2", "true",
                                  record("UserInformation", USER_INFORMATION)),
    "user-information-incomplete.xml": admin("GetUserInformation2", "true", record(
        "UserInformation", USER_INFORMATION[:5])),
    "rvws-message.xml": answer("GetRVWSMessage", "RVWS", "メンテナンスのお知らせ " + TOKYO),
    "rvws-message-long.xml": answer("GetRVWSMessage", "RVWS", ODD_JAPANESE * 3),
    "kpws-message.xml": answer("GetKPWSMessage", "KPWS", "Service message " + MARKUP),
    "kpws-message-missing.xml": envelope('<GetKPWSMessageResponse xmlns="%sKPWS"/>' % NS),
}

# ---------------------------------------------------------------------------
# Address searches.


def search(operation, result, records=""):
    return answer(operation, "KPWS", result, records)


def address_fields(i, address=TOKYO):
    return [("AddressLevel", str(i)), ("UpperAddressLevel", str(i - 1)),
            ("LowerAddressLevel", str(i + 1)), ("AddressCode", "13101%03d" % i),
            ("Address", address), ("Kana", KANA), ("KataKana", HALF_KANA), ("Zip", "100-0005"),
            ("Lon", "139.76"), ("Lat", "35.68")]


def address_item(i, address=TOKYO):
    return record("AddressItem", address_fields(i, address))


def zip_item(i, address=OSAKA):
    return record("ZipItem", [
        ("AddressLevel", str(i)), ("AddressCode", "27127%03d" % i), ("FullAddress", address),
        ("Zip", "530-0001"), ("Lon", "135.50"), ("Lat", "34.69")])


def items(*elements):
    return el("Items", "".join(elements))


SEARCH_ADDRESS_ITEM = [
    ("SearchAddress", "Tokyo"), ("AddressLevel", "5"), ("AddressCode", "13101"),
    ("AnalyzedAddress", TOKYO), ("RestAddress", "1-1"), ("Lon", "139.76"), ("Lat", "35.68"),
    ("FullAddress", TOKYO + "1-1"), ("Tag", "t")]

ADDRESS_SEARCH = {
    "search-address.xml": search("SearchAddress", "0", items(
        record("SearchAddressItem", SEARCH_ADDRESS_ITEM),
        record("SearchAddressItem", SEARCH_ADDRESS_ITEM[:3] + [("AnalyzedAddress", ODD_JAPANESE)]
               + SEARCH_ADDRESS_ITEM[4:])) + geo_info()),
    "create-full-address.xml": search("CreateFullAddressByCode", "0", items(record(
        "CreateFullAddressByCodeItem",
        [("SearchAddressCode", "13101"), ("AddressLevel", "3"), ("AddressCode", "13101"),
         ("FullAddress", TOKYO), ("PrefAddress", "東京都"), ("CityAddress", "千代田区"),
         ("StreetAddress", "丸の内"), ("BlockAddress", "一丁目"), ("HouseAddress", "1"),
         ("OtherAddress", MARKUP), ("Tag", "")]))),
    "search-address-code.xml": search("SearchAddressCode", "0", items(
        record("SearchAddressCodeItem", [("SearchAddressCode", "13"),
                                         ("AddressItem", inner(address_fields(2))),
                                         ("Tag", "code")]))),
    "nearest-address.xml": search("GetNearestAddress", "0", items(
        record("GetNearestAddressItem", [("FullAddress", TOKYO),
                                         ("AddressItem", inner(address_fields(6))),
                                         ("Distance", "12.5"), ("Tag", "n1")]),
        record("GetNearestAddressItem", [("FullAddress", ODD_JAPANESE), ("Distance", "1e308"),
                                         ("Tag", "n2")]))),
    "search-zip.xml": search("SearchZip", "0", items(record(
        "SearchZipItem", [("SearchZip", "1000001"), ("AddressLevel", "4"),
                          ("AddressCode", "13101001"), ("FullAddress", TOKYO),
                          ("Lon", "139.76"), ("Lat", "35.68"), ("Tag", "z")]))),
    "count-lower.xml": search("CountLowerAddressByCode", "0", el("Count", "42")),
    "count-by-zip.xml": search("CountAddressByZip", "0", el("Count", "-3") + geo_info()),
    "enum-lower.xml": search("EnumLowerAddressByCode", "0",
                             items(address_item(1), address_item(2, ODD_JAPANESE))),
    "enum-lower-over-capacity.xml": search("EnumLowerAddressByCode", "0",
                                           items(*[address_item(i) for i in range(5)])),
    "enum-by-zip.xml": search("EnumAddressByZip", "0",
                              items(zip_item(1), zip_item(2)) + geo_info()),
    "enum-by-zip-unreadable.xml": search("EnumAddressByZip", "0",
                                         items(zip_item(1), "<ZipItem><Zip>1</Zip></ZipItem>")),
    "search-refused.xml": search("SearchZip", "3"),
    "search-result-00.xml": search("EnumAddressByZip", "00", items(zip_item(1))),
    "search-two-infos.xml": search("CountLowerAddressByCode", "0",
                                   el("Count", "1") + geo_info() + geo_info("G2")),
}

# ---------------------------------------------------------------------------
# Location files (code page 932 bytes).


def cp932(text):
    return text.encode("cp932")


LOCATION_CSV = {
    "four-columns.csv": b"N1,139.76,35.68,Depot\r\nN2,139.70,35.66,Customer-1\r\n",
    "fifteen-columns.csv": b"N1,139.76,35.68,0,0,0,0,0,0,0,0,0,0,0,Depot\r\n"
                           b"N2,139.70,35.66,10,20,30,0,0,0,1,2,3,4,5,Customer\r\n",
    "separators.csv": b"N1 \t139.76,,35.68  Depot\nN2\t139.70\t35.66\ttag\n",
    "japanese.csv": cp932("N1,139.76,35.68,%s\r\nN2,135.50,34.69,%s\r\n" % (TOKYO, HALF_KANA)),
    "long-fields.csv": b"A" * 40 + b"," + b"1" * 40 + b",2," + cp932("x" + TOKYO * 10) + b"\r\n",
    "column-mismatch.csv": b"N1,139.76,35.68,Depot\r\nN2,139.70,35.66\r\n",
    "three-columns.csv": b"N1,139.76,35.68\r\n",
    "not-cp932.csv": b"N1,139.76,35.68,\x81\r\n",
    "no-final-line-end.csv": b"N1,139.76,35.68,Depot",
    "empty.csv": b"",
}

# ---------------------------------------------------------------------------
# Settings files.

SETTINGS = {
    "kolvarin-ini.ini": b"[PROXY]\r\nSetting=3\r\nAutoScriptURL=http://wpad.example/proxy.pac\r\n"
                        b"Server=proxy.example\r\nPort=8080\r\nUserName=\"user name\"\r\n"
                        b"Password='secret;x'\r\n",
    "system-conf.conf": b"ConnectTimeout=30000\nSendTimeout=0x7530\n[General]\n"
                        b"ReceiveTimeout=4294967295\n[DefaultProxy]\nProxyServer=proxy:3128\n"
                        b"ProxyBypass=localhost;*.local\n[Discovery]\n"
                        b"WpadURL=http://wpad/wpad.dat\n"
                        b"DnsDomain=example.co.jp\n",
    "user-conf.conf": b"\xef\xbb\xbf; user settings\n[InternetSettings]\nAutoDetect=1\n"
                      b"AutoConfigURL=file:///etc/proxy.pac\nProxyServer=http=p:80;https=p:443\n"
                      b"ProxyBypass=<local>\n",
    "duplicates.ini": b"[proxy]\nserver=first\nSERVER=second\n[PROXY]\nServer=third\n"
                      b"  Port = 0x1F90 \n"
                      b"# comment\nSetting\n=novalue\n",
    "cp932-values.ini": b"[PROXY]\nServer=" + cp932(TOKYO) + b"\nUserName=\x81\nPassword=" +
                        "ユーザー".encode("utf-8") + b"\n",
    "port-text.txt": b" -0x7fffffff",
}

# ---------------------------------------------------------------------------
# Texts to convert.

CODEPAGE = {
    "ascii-markup.txt": b"a&b<c>d \"e\" 'f'",
    "cp932.txt": cp932(TOKYO + HALF_KANA + "①ⅰ∑"),
    "utf8.txt": (OSAKA + "😀").encode("utf-8"),
    "utf16.txt": ("東京" + "😀").encode("utf-16-le") + b"\x00\xd8A\x00",
    "lead-byte-at-end.txt": b"abc\x82",
    "invalid.txt": b"\x80\xa0\xfd\xfe\xff\x81\x7f\xc0\xaf\xed\xa0\x80",
}

# ---------------------------------------------------------------------------
# The two targets that read answers and proxy texts directly.

RESPONSE = {
    "invoke-route.xml": COMMAND["invoke-route.xml"],
    "invoke-long-texts.xml": COMMAND["invoke-long-texts.xml"],
    "invoke-nested-points.xml": COMMAND["invoke-nested-points.xml"],
    "search-address.xml": ADDRESS_SEARCH["search-address.xml"],
    "user-information.xml": ADMIN["user-information.xml"],
    # Usual shape points, which the point splitter cuts out, among points
    # it leaves in the body, with markup that hides or imitates points.
    "route-split-points.xml": (
        '<!DOCTYPE r [ <!ENTITY e "a>b"> <!-- > --> <?p > ?> ]>'
        + envelope(
            '<CalcRouteResponse xmlns="http://ws.kolvarin.example/RVWS">'
            "<CalcRouteResult>0</CalcRouteResult><Pnts a=\"><Pnt>\">"
            "<Pnt><Lon>139.1</Lon><Lat>35.1</Lat></Pnt>\r\n "
            "<p:Pnt>\n<q:Lon>139.2</q:Lon> <q:Lat>35.2</q:Lat>\n</p:Pnt>"
            '<Pnt a="1"><Lon>139.3</Lon><Lat>35.3</Lat></Pnt>'
            "<!-- <Pnt><Lon>9</Lon><Lat>9</Lat></Pnt> -->"
            "<Pnt><Lon>139&#46;4</Lon><Lat><![CDATA[35.4]]></Lat></Pnt>"
            "<Pnt><Lon></Lon><Lat>35.5</Lat></Pnt><:-/>"
            "<Pnt><Lon>139.6</Lon><Lat>35.6</Lat></Pnt>"
            "</Pnts></CalcRouteResponse>"
        )
    ),
    # Usual route nodes and toll sections, which the splitter cuts out too,
    # among ones it leaves: a name beyond ASCII, a child missing, an entity.
    "route-split-lists.xml": envelope(
        '<CalcRouteResponse xmlns="http://ws.kolvarin.example/RVWS">'
        "<CalcRouteResult>0</CalcRouteResult>"
        + el("Rns", rn(1) + " " + rn(2) + rn(3, name=ODD_JAPANESE) + rn(4)
             + rn(5).replace("<ICType>-5005</ICType>", "") + rn(6, name="A &amp; B"))
        + el("Trds", trd(1) + trd(2, road="Road\r\n2") + trd(3))
        + "</CalcRouteResponse>"
    ),
}

PROXY_ANSWER = {
    "proxy.txt": b"PROXY proxy.example:8080; DIRECT",
    "direct.txt": b"DIRECT",
    "bypass.txt": b"localhost;*.example.com;<local>;10.*\nwww.example.com",
    "resolver.txt": b"search corp.example.co.jp example.co.jp\nnameserver 127.0.0.1\n",
    "socks.txt": b"SOCKS s:1080; PROXY user@host:80; PROXY [::1]:3128",
}

CORPORA = {
    "command_fuzz": COMMAND,
    "calculation_fuzz": CALCULATION,
    "admin_fuzz": ADMIN,
    "address_search_fuzz": ADDRESS_SEARCH,
    "location_csv_fuzz": LOCATION_CSV,
    "settings_fuzz": SETTINGS,
    "codepage_fuzz": CODEPAGE,
    "response_fuzz": RESPONSE,
    "proxy_answer_fuzz": PROXY_ANSWER,
}


def main():
    total = 0
    for target, seeds in CORPORA.items():
        directory = os.path.join(HERE, "corpus", target)
        os.makedirs(directory, exist_ok=True)
        for name, content in seeds.items():
            data = content.encode("utf-8") if isinstance(content, str) else content
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)
            total += len(data)
        print("%-20s %2d seeds" % (target, len(seeds)))
    print("%d bytes in all" % total)


if __name__ == "__main__":
    main()
