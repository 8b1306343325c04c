/* The public header as a C host sees it. Each export is assigned to the
   pointer type the header gives it, so that a C compiler, which accepts no
   incompatible pointer under -Werror, ties the declarations and the types
   together on this side of the interface too. */
#include "ZQWFormattingAPI.h"

void AssignEachExportToItsType(void);

void AssignEachExportToItsType(void) {
  ZQWGetNbFunctionFn getNbFunction = GetNbFunction;
  ZQWGetFunctionIDListFn getFunctionIdList = GetFunctionIDList;
  ZQWFreeArrayFn freeArray = FreeArray;
  ZQWFunctionCallFn functionCall = FunctionCall;
  ZQWFreeDataFn freeData = FreeData;
  (void)getNbFunction;
  (void)getFunctionIdList;
  (void)freeArray;
  (void)functionCall;
  (void)freeData;
}
