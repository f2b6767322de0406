"""Text across the interface: Python ``str`` in and out, code page 932 bytes
in the library, converted with Python's ``cp932`` codec."""

from __future__ import annotations

from typing import Optional, Union

from .errors import TextError, TextTooLongError, UnencodableTextError

ENCODING = "cp932"


def encode(text: Union[str, bytes], field: str, limit: Optional[int] = None) -> bytes:
    """``text`` as code page 932 bytes, at most ``limit`` of them.

    ``bytes`` are taken as code page 932 already and only checked.  Raises
    :class:`UnencodableTextError` for a character code page 932 cannot
    carry, :class:`TextTooLongError` beyond ``limit`` bytes and
    :class:`TextError` for a NUL (which would end the text early).
    """
    if isinstance(text, bytes):
        data = text
        shown = text.decode(ENCODING, errors="replace")
    elif isinstance(text, str):
        try:
            data = text.encode(ENCODING)
        except UnicodeEncodeError as e:
            raise UnencodableTextError(field, text, e.start) from None
        shown = text
    else:
        raise TypeError(f"{field}: expected str, not {type(text).__name__}")
    if b"\0" in data:
        raise TextError(field, shown, "the text holds a NUL character")
    if limit is not None and len(data) > limit:
        raise TextTooLongError(field, shown, len(data), limit)
    return data


def decode(data: bytes) -> str:
    """The ``str`` of code page 932 bytes up to the first NUL.  Bytes that
    are not code page 932 become U+FFFD."""
    end = data.find(b"\0")
    if end >= 0:
        data = data[:end]
    return data.decode(ENCODING, errors="replace")


def optional_argument(text: Optional[str], name: str) -> Optional[bytes]:
    """An argument of the C interface: None stays None (a null pointer)."""
    return None if text is None else encode(text, name)
