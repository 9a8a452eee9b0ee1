import os
from typing import Any, Iterable, List, Optional, Union

import dask.bag
import dask.dataframe

OPTIONS: tuple
FILES_PER_PARTITION: int

class ResultBag(dask.bag.Bag):
    def to_dataframe(self, meta: Any = ..., columns: Any = ..., optimize_graph: bool = ...) -> dask.dataframe.DataFrame: ...

def expand(paths_or_glob: Union[str, os.PathLike[str], Iterable[Any]]) -> List[str]: ...

def validate(paths_or_glob: Union[str, os.PathLike[str], Iterable[Any]], *, npartitions: Optional[int] = ...,
             **options: Any) -> ResultBag: ...
