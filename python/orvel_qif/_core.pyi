from typing import Any, Dict, Optional

DEFAULT_TIMEOUT_SECONDS: float
LONGEST_TIMEOUT_SECONDS: float

def validate(input: bytes, report: bytes, tools_dir: bytes, qif_dir: bytes, timeout_seconds: Optional[float],
             linked_documents: bool, linked_root: bytes, sandbox: str) -> Dict[str, Any]: ...
